#pragma once
/// A marker of a quest goal with a show / hide switch. Each kind says what showing means in
/// `OnShow` / `OnHide`; callers use `Show` and `Hide`, which set `IsShow` first so that a kind's
/// running work can tell it has been switched off.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Component.h"

namespace Velkor::OldQuestSystem {

class QuestVisual : public Engine::Behaviour {
public:
    bool IsShow() const { return _isShow; }
    void SetIsShow(bool show) { _isShow = show; }

    void Show();
    void Hide();

protected:
    virtual void OnShow() = 0;
    virtual void OnHide() = 0;

private:
    bool _isShow = false;
};

}  // namespace Velkor::OldQuestSystem
