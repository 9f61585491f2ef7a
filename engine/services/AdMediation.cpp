/*
 * Records each initialisation and forwards hand-delivered ad events to the current receiver;
 * without one, an event is dropped and not kept for later.
 */
#include "engine/services/AdMediation.h"

namespace Engine {

void RecordingAdMediation::Initialize(std::string_view applicationKey, AdType types) {
    // The key is copied because the view need not outlive the call.
    m_initializations.push_back({std::string(applicationKey), types});
}

void RecordingAdMediation::DeliverInterstitialClosed() {
    if (m_receiver) m_receiver->OnInterstitialClosed();
}
void RecordingAdMediation::DeliverInterstitialShowFailed() {
    if (m_receiver) m_receiver->OnInterstitialShowFailed();
}
void RecordingAdMediation::DeliverRewardedVideoRewarded() {
    if (m_receiver) m_receiver->OnRewardedVideoRewarded();
}
void RecordingAdMediation::DeliverRewardedVideoShowFailed() {
    if (m_receiver) m_receiver->OnRewardedVideoShowFailed();
}

}  // namespace Engine
