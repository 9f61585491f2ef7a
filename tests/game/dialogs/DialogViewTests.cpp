/*
 * Drives a real dialog view with simulated presses and clicks, then reads the outcome from its
 * labels, its answer buttons and the JSON lines written to the trace. The fixture builds the
 * screen once per test; a test then describes a dialog in memory, shows it, and moves through it
 * with taps on the background and clicks on numbered answers. Dialogs are held by pointer while
 * shown, so they live on the test's stack for its whole length. The closing table test needs no
 * screen: it calls the rule that decides whether an answer is offered, directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/dialogs/Dialog.h"
#include "game/dialogs/DialogActions.h"
#include "game/dialogs/DialogView.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/OpenDialogAction.h"
#include "engine/ui/LayoutGroups.h"
#include "game/ui/UISelector.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Velkor;
using namespace Velkor::DialogSystem;
using QuestSystem::QuestData;
using QuestSystem::QuestState;

namespace {

// Counts how often it runs, so that a test sees which variants were entered.
struct Counter final : IDialogAction {
    // Borrowed, so the integer must outlive the dialog holding this action. The tests declare
    // their counters before the dialog, which is therefore destroyed first.
    int* count;
    explicit Counter(int& c) : count(&c) {}
    void Invoke() override { ++*count; }
};

// Builds a variant from its title, its message texts and its follow-up answers. The title is what
// a button shows when the variant is offered as an answer, while the screen's title label shows
// the speaker, here "Elder". Messages start without an automatic advance. Nested variants are held
// by value: changing one after it was placed in a list does not reach the copy.
DialogVariant Variant(std::string title, std::vector<std::string> texts, std::vector<DialogVariant> answers = {}) {
    DialogVariant variant;
    variant.Data.DialogTitle = std::move(title);
    for (std::string& text : texts) variant.Data.Messages.push_back({"Elder", std::move(text), false, 0.0f});
    variant._nextVariants = std::move(answers);
    return variant;
}

// Builds an answer that leads back instead of onward. The flag picks which of the two return
// fields is set, so exactly one of them is switched on here. The message serves as a marker: if
// the view entered this variant instead of its target, the text label would read "never shown".
DialogVariant Back(std::string title, bool toStart = false) {
    DialogVariant variant = Variant(std::move(title), {"never shown"});
    (toStart ? variant.Data.ReturnToStartOnClick : variant.Data.ReturnToPrevVariantOnClick) = true;
    return variant;
}

// A HUD and a dialog screen on a 1280×720 canvas: a full-screen background that takes presses,
// the title and text labels, the answers' container and an inactive choice-button template.
struct DialogScreen : UITests::UIWorld {
    // The game objects below belong to the world. The fixture keeps plain pointers to them, which
    // are good while that world lives.
    UISelector selector;
    Engine::GameObject* hud = nullptr;
    Engine::GameObject* screen = nullptr;
    DialogView* view = nullptr;
    std::ostringstream lines;

    // The order matters: the view's labels, container and template are all assigned before
    // Initialize, the screen is hidden after it, and the trace is redirected last, so that lines
    // written during setup do not enter the counts.
    DialogScreen() {
        hud = &Rect("HUD", {0, 0}, {100, 100}).GetGameObject();
        selector.AddUI(*hud);
        selector.SetDefaultUI(*hud);
        screen = &Rect("Dialog", {0, 0}, {1920, 1080}).GetGameObject();
        screen->AddComponent<Engine::Image>();
        view = &screen->AddComponent<DialogView>();
        view->_titleLabel = &Rect("Title", {0, 300}, {800, 80}, screen).GetGameObject().AddComponent<Engine::Text>();
        view->_textLabel = &Rect("Text", {0, 150}, {800, 200}, screen).GetGameObject().AddComponent<Engine::Text>();
        view->_variantsContainer = &Rect("Answers", {0, -250}, {800, 400}, screen);
        view->_variantsContainer->GetGameObject().AddComponent<Engine::VerticalLayoutGroup>().Spacing = 10.0f;
        // The choice view goes on the button's own object and its label is a child of it, so a
        // copy of that one object carries button, view and label together.
        Engine::Button& button = MakeButton("Choice", {0, -250}, {600, 80}, screen);
        auto& choice = button.GetGameObject().AddComponent<DialogVariantView>();
        choice._button = &button;
        choice._label = &Rect("Label", {0, 0}, {600, 80}, &button.GetGameObject()).GetGameObject().AddComponent<Engine::Text>();
        // Inactive, so the template itself neither shows nor takes presses among the real answers.
        button.GetGameObject().SetActive(false);
        view->_variantViewTemplate = &choice;
        view->Initialize(selector, nullptr, nullptr);
        screen->SetActive(false);
        world.Module<Engine::Trace>().SetOutput(&lines);
    }
    // The stream is a member of this struct and dies before the base's world does, so the trace
    // must let go of it first or it would keep a dangling pointer.
    ~DialogScreen() override { world.Module<Engine::Trace>().SetOutput(nullptr); }

    std::string Title() const { return view->_titleLabel->GetText(); }
    std::string Text() const { return view->_textLabel->GetText(); }
    // Titles in the order the view holds its choices, which is also the order that Choose counts
    // in. The tests compare it as a whole, so an extra, missing or swapped answer fails.
    std::vector<std::string> Answers() const {
        std::vector<std::string> titles;
        for (const auto& choice : view->VariantViews()) titles.push_back(choice->_label->GetText());
        return titles;
    }
    /// A press on the background, away from the buttons.
    void Tap() { Down(0, Pixel({-800, 450})), Up(0, Pixel({-800, 450})); }
    /// A click on the choice button named "Answer n".
    void Choose(int n) {
        world.Step(1.0f / 60);  // buttons destroyed by an earlier choice are gone
        Engine::Vector2 point;
        // Answers are named from 0. A failed ASSERT in a void helper leaves only the helper: no
        // press is sent, and the calling test goes on, already marked as failed.
        ASSERT_TRUE(ui.FindClickPoint("Canvas/Dialog/Answers/Answer " + std::to_string(n), point)) << n;
        Down(0, point), Up(0, point);
    }
    // Parses one JSON object per line and adds 1 for a matching kind; a line without a kind counts
    // as empty text and does not match. The stream is not cleared, so the result covers the whole
    // test up to the call.
    int CountLines(const std::string& kind) const {
        int n = 0;
        std::istringstream in(lines.str());
        for (std::string line; std::getline(in, line);) n += nlohmann::json::parse(line).value("kind", "") == kind;
        return n;
    }
};

TEST_F(DialogScreen, TapsWalkTheMessagesAndTheLastBringsItsAnswersAsButtons) {
    Dialog dialog;
    // Two messages and two answers: the answers must stay away on the first message and appear
    // together with the second.
    dialog.BeginVariant() = Variant("", {"The barn creaks at night.", "Will you look?"},
                                    {Variant("I'll go", {"Take the north road."}), Variant("Not now", {"Pity."})});
    view->ShowDialog(&dialog);
    EXPECT_TRUE(screen->ActiveSelf());
    EXPECT_FALSE(hud->ActiveSelf()) << "the only screen shown";
    EXPECT_EQ(Text(), "The barn creaks at night.");
    EXPECT_EQ(Title(), "Elder");
    EXPECT_TRUE(Answers().empty());

    Tap();
    EXPECT_EQ(Text(), "Will you look?");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"I'll go", "Not now"}));
    Tap();
    Tap();  // past the last message: nothing changes, the answers are not built again
    EXPECT_EQ(Text(), "Will you look?");
    // One line after three taps shows that the taps past the end did not build the buttons a
    // second time.
    EXPECT_EQ(CountLines("dialog.answers"), 1);
    EXPECT_EQ(Answers().size(), 2u);

    Choose(1);  // the press goes to the button alone
    EXPECT_EQ(Text(), "Pity.");
    // Entering an answer starts its messages again from index 0, although the begin variant had
    // reached index 1.
    EXPECT_EQ(view->CurrentMessage(), 0);
    EXPECT_EQ(CountLines("dialog.answer"), 1);
    view->CloseDialog();
    EXPECT_FALSE(screen->ActiveSelf());
    EXPECT_TRUE(hud->ActiveSelf()) << "back to the default screen";
}

TEST_F(DialogScreen, AnAutomaticAdvanceWaitsInScaledTimeAndATapReplacesIt) {
    Dialog dialog;
    dialog.BeginVariant() = Variant("", {"one", "two", "three"}, {Variant("ok", {"fine"})});
    // A reference into the dialog itself, so the timing is in place before the dialog is shown.
    // The third message keeps no automatic advance.
    auto& messages = dialog.BeginVariant().Data.Messages;
    messages[0].AutoSwipe = messages[1].AutoSwipe = true;
    messages[0].TimeAutoSwipe = 1.0f;
    messages[1].TimeAutoSwipe = 0.5f;
    view->ShowDialog(&dialog);

    world.GetTime().SetTimeScale(0.0f);
    // 120 steps of 1/60 s are 2 s of real time, twice the wait of the first message, yet at scale
    // 0 none of it counts.
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(Text(), "one") << "no scaled time has passed";
    world.GetTime().SetTimeScale(1.0f);
    // Half of the first message's 1 s wait, so it must still be showing.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(Text(), "one");

    Tap();  // at 0.5 s: message two at once, with its own 0.5 s advance pending
    EXPECT_EQ(Text(), "two");
    // 27 steps are 0.45 s, just short of the 0.5 s that the second message waits from the moment
    // the tap brought it.
    for (int i = 0; i < 27; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(Text(), "two") << "the first advance was cancelled, the second not yet due";
    // Brings the time since the tap to 1.45 s, well past the second message's wait. The third has
    // no advance of its own, so the dialog rests there.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(Text(), "three") << "reached by the second advance, and no further";
    EXPECT_EQ(CountLines("dialog.message"), 3);
    EXPECT_EQ(CountLines("dialog.answers"), 1);
    EXPECT_EQ(Answers(), std::vector<std::string>{"ok"});
}

// Covers the two ways back. From a deeper variant, a plain back answer returns to the variant
// shown before it, and the view then regards the one just left as the previous one: going back
// from C gives B, and going back again gives C, not the begin variant. Returning enters the target
// at its last message, so its answers are there at once, and runs its action again.
TEST_F(DialogScreen, BackAnswersCloseAtTheBeginAndDeeperReenterTheirTargetAtItsLastMessage) {
    int beginEntered = 0, bEntered = 0;
    Dialog dialog;
    DialogVariant c = Variant("C", {"c0", "c1"}, {Back("back from C"), Back("to start", true)});
    DialogVariant b = Variant("B", {"b0", "b1"}, {Back("back from B"), c});
    // Must be set before B is placed in the begin variant's list, because the list takes a copy.
    b.Data.OnClick = std::make_shared<Counter>(bEntered);
    dialog.BeginVariant() = Variant("", {"a0", "a1"}, {Back("leave"), b});
    dialog.BeginVariant().Data.OnClick = std::make_shared<Counter>(beginEntered);

    view->ShowDialog(&dialog);
    Tap();
    // Nothing comes before the begin variant, so going back from it closes the dialog.
    Choose(0);  // a back answer at the begin variant
    EXPECT_FALSE(screen->ActiveSelf());
    EXPECT_EQ(CountLines("dialog.close"), 1);

    view->ShowDialog(&dialog);
    Tap();
    Choose(1);  // B
    Tap();
    Choose(1);  // C
    Tap();
    EXPECT_EQ(Text(), "c1");
    Choose(0);  // back: B again, at its last message, its action run again
    EXPECT_EQ(Text(), "b1");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"back from B", "C"}));
    EXPECT_EQ(bEntered, 2);
    Choose(0);  // back once more: the variant just left, C
    EXPECT_EQ(Text(), "c1");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"back from C", "to start"}));
    // Still 2: entering C runs no action of B's. The two were the first visit and the return from
    // C.
    EXPECT_EQ(bEntered, 2);
    Choose(1);  // to the start: the begin variant at its last message
    EXPECT_EQ(Text(), "a1");
    // Three entries: the two times the dialog was shown and this return to the start.
    EXPECT_EQ(beginEntered, 3);
    EXPECT_TRUE(screen->ActiveSelf());
    // The count is cumulative, so this is still the close from the first half of the test.
    EXPECT_EQ(CountLines("dialog.close"), 1);
}

// Answers arrive with a variant's last message, so a variant without messages never brings its
// own. Choosing it clears the old answers but leaves the old text standing, and a tap finds no
// message to move to.
TEST_F(DialogScreen, AVariantWithoutMessagesShowsNothingNewAndOffersNoAnswers) {
    Dialog dialog;
    dialog.BeginVariant() = Variant("", {"hello"}, {Variant("silence", {}, {Variant("unreachable", {"x"})})});
    view->ShowDialog(&dialog);
    Choose(0);
    EXPECT_EQ(Text(), "hello");
    EXPECT_TRUE(Answers().empty());
    Tap();
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(Text(), "hello");
}

TEST_F(DialogScreen, AnswersFromOtherDialogsComeBeforeTheInlineOnes) {
    // Declared before the dialog that points to them, so they are still alive when it is
    // destroyed.
    Dialog rumours, news;
    rumours.BeginVariant() = Variant("Any news?", {"None."});
    news.BeginVariant() = Variant("Who are you?", {"A farmer."});
    Dialog dialog;
    dialog.BeginVariant() = Variant("", {"Hm?"}, {Variant("I'll go", {"Go."}), Variant("Not now", {"Pity."})});
    // Linked dialogs are pointers and are offered under the title of their begin variant. Here
    // they take places 0 and 1, and the inline answers move to 2 and 3.
    dialog.BeginVariant()._nextDialogs = {&rumours, &news};
    view->ShowDialog(&dialog);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Any news?", "Who are you?", "I'll go", "Not now"}));
    // Place 0 of the merged list leads into the other dialog's begin variant.
    Choose(0);
    EXPECT_EQ(Text(), "None.");
}

TEST_F(DialogScreen, ShowingNoDialogWritesAnErrorAndOpensNothing) {
    // Opened right before the call, so that the single line expected below can only come from it.
    Engine::LogCapture log;
    view->ShowDialog(nullptr);
    EXPECT_FALSE(screen->ActiveSelf());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Error);
    EXPECT_EQ(CountLines("dialog.open"), 0);
}

TEST_F(DialogScreen, AnItemOpensItsDialogOnTheHiddenScreenAndTheUpgradeActionFindsNoScreenHere) {
    Dialog letter;
    letter.BeginVariant() = Variant("", {"Dear son,"});
    InventorySystem::OpenDialogAction read;
    read._dialog = &letter;
    InventorySystem::BaseItemData data;
    InventorySystem::Inventory inventory(true, std::vector<InventorySystem::Slot::SlotGroupData>{});
    InventorySystem::BaseItem item(&data);
    // The action is not handed a view: it has to find the dialog screen itself, even though that
    // screen is inactive at this moment.
    read.Invoke(item, nullptr, inventory);
    EXPECT_TRUE(screen->ActiveSelf());
    EXPECT_EQ(Text(), "Dear son,");

    // Started after the item's action, so that the two lines counted below belong to the upgrade
    // action alone.
    Engine::LogCapture log;
    OpenUpgradeAction().Invoke();
    EXPECT_TRUE(screen->ActiveSelf()) << "nothing switched";
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "gg");
    EXPECT_EQ(log.Lines()[1].level, Engine::LogLevel::Error);
}

// ---- The answer test ------------------------------------------------------------------------------

TEST(DialogAnswers, AnAnswerTiedToARecordIsOfferedOnlyInItsStatesForItsManagerAtItsStep) {
    QuestSystem::QuestsCollection collection;
    // Sized once, before references to the records are taken; growing the vector later would leave
    // them dangling. The numbers are 0 and 1, which makes 5 in the table an unknown one.
    collection._quests.resize(2);
    collection._quests[0]._id = 0;
    collection._quests[1]._id = 1;
    for (QuestData& record : collection._quests) record._parentName = "QuestTest";
    QuestData& played = collection._quests[0];
    QuestData& other = collection._quests[1];
    // One row sets an answer's condition, the record's state and what the manager plays. Mask 6 is
    // 2 + 4, which lets Opened and Applied through but not Completed. A known record needs three
    // things at once: a state in the mask, a manager playing that very record, and an equal step.
    // For an unknown number just the step is compared, so -1 against -1 is offered and 0 against
    // -1 is not.
    struct Case {
        const char* name;
        bool collection;
        int id, mask, requiredStep;
        QuestState state;
        const QuestData* managerRecord;
        int managerStep;
        bool offered;
    } cases[] = {
        {"no collection: no condition", false, 0, 0, 3, QuestState::Completed, nullptr, -1, true},
        {"mask 6, Opened", true, 0, 6, 1, QuestState::Opened, &played, 1, true},
        {"mask 6, Applied", true, 0, 6, 1, QuestState::Applied, &played, 1, true},
        {"mask 6, Completed", true, 0, 6, 1, QuestState::Completed, &played, 1, false},
        {"mask 6, Applied, another step", true, 0, 6, 1, QuestState::Applied, &played, 2, false},
        {"mask 0", true, 0, 0, 1, QuestState::Opened, &played, 1, false},
        {"a manager playing another record", true, 0, 6, 1, QuestState::Opened, &other, 1, false},
        {"no manager, step -1", true, 0, 15, -1, QuestState::Opened, nullptr, -1, false},
        {"unknown number: the step alone", true, 5, 0, 1, QuestState::Opened, &other, 1, true},
        {"unknown number, no manager, step -1", true, 5, 0, -1, QuestState::Opened, nullptr, -1, true},
        {"unknown number, no manager, step 0", true, 5, 0, 0, QuestState::Opened, nullptr, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogVariant answer;
        // Left unset for the first row, where the answer is offered although its required step 3
        // differs from the manager's -1.
        if (c.collection) answer.Data.RequireQuest.SetQuestsCollection(&collection);
        answer.Data.RequireQuest.SetQuestDataId(c.id);
        // The mask is a combination of states and need not equal a single named one, hence the
        // cast.
        answer.Data.RequireQuestState = static_cast<QuestState>(c.mask);
        answer.Data.RequireQuestStep = c.requiredStep;
        // The state goes to record 0 in each row, also where the manager plays the other record.
        played.SetState(c.state);
        EXPECT_EQ(IsOffered(answer, c.managerRecord, c.managerStep), c.offered);
    }
}

}  // namespace
