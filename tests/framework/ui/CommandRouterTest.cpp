#include "framework/ui/CommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace framework::ui {
namespace {

// A target whose tables the test fills; it notes which handlers ran.
class Target : public CommandTarget {
 public:
  Target(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void Handles(int id) {
    OnCommand(id, [this, id] { log_->push_back(name_ + " " + std::to_string(id)); });
  }
  void Updates(int id, bool enabled) {
    OnUpdate(id, [this, enabled](CommandState& state) {
      log_->push_back(name_ + " update");
      state.Enable(enabled);
    });
  }
  using CommandTarget::OnCommandRange;
  using CommandTarget::OnUpdate;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// The route of the moment: view, document, child frame, main frame,
// application; any of the first three may be missing.
struct Route {
  std::vector<std::string> log;
  Target view{"view", &log}, document{"document", &log}, frame{"frame", &log}, main{"main", &log},
      app{"app", &log};
  bool noView = false;
  CommandRouter router{[this] {
    return std::vector<CommandTarget*>{noView ? nullptr : &view, noView ? nullptr : &document,
                                       noView ? nullptr : &frame, &main, &app};
  }};
};

TEST(CommandRouter, TheFirstTargetOnTheRouteThatHandlesACommandRunsIt) {
  Route r;
  r.view.Handles(1);
  r.app.Handles(1);
  r.document.Handles(2);
  r.main.Handles(2);
  r.app.Handles(3);
  EXPECT_TRUE(r.router.Execute(1));
  EXPECT_TRUE(r.router.Execute(2));
  EXPECT_TRUE(r.router.Execute(3));
  EXPECT_EQ(r.log, (std::vector<std::string>{"view 1", "document 2", "app 3"}));
  // Without an active view the command falls through to the application.
  r.log.clear();
  r.noView = true;
  EXPECT_TRUE(r.router.Execute(1));
  EXPECT_EQ(r.log, std::vector<std::string>{"app 1"});
}

TEST(CommandRouter, ACommandNobodyHandlesIsDisabledAndDoesNothing) {
  Route r;
  EXPECT_FALSE(r.router.Update(7).enabled);
  EXPECT_FALSE(r.router.Execute(7));
  // Handled somewhere without an update handler: enabled.
  r.frame.Handles(7);
  EXPECT_TRUE(r.router.Update(7).enabled);
}

TEST(CommandRouter, TheFirstUpdateHandlerDecidesEvenAboveAnEarlierCommandHandler) {
  Route r;
  r.view.Handles(5);
  r.document.Updates(5, false);
  r.app.Updates(5, true);
  EXPECT_FALSE(r.router.Update(5).enabled);
  EXPECT_EQ(r.log, std::vector<std::string>{"document update"});
}

// A shortcut or a menu shown a while ago may offer a command that is no
// longer available: carrying it out asks again and does nothing.
TEST(CommandRouter, ExecuteRunsNothingThatIsDisabledAtThatMoment) {
  Route r;
  bool available = true;
  r.view.Handles(9);
  r.view.OnUpdate(9, [&](CommandState& state) { state.Enable(available); });
  EXPECT_TRUE(r.router.Update(9).enabled);
  available = false;
  EXPECT_FALSE(r.router.Execute(9));
  EXPECT_TRUE(r.log.empty());
  available = true;
  EXPECT_TRUE(r.router.Execute(9));
}

TEST(CommandRouter, UpdateHandlersSetCheckAndText) {
  Route r;
  r.document.OnUpdate(4, [](CommandState& state) {
    state.SetCheck(1);
    state.SetText("Duplicate as Not &Julia\tCtrl+Shift+D");
  });
  const CommandState state = r.router.Update(4);
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.checked, 1);
  EXPECT_TRUE(state.textSet);
  EXPECT_EQ(state.text, "Duplicate as Not &Julia\tCtrl+Shift+D");
  EXPECT_EQ(r.router.Update(3).checked, -1);
}

TEST(CommandRouter, RangeHandlersAreToldWhichCommandRan) {
  Route r;
  std::vector<int> ran;
  r.app.OnCommandRange(100, 107, [&](int id) { ran.push_back(id); });
  EXPECT_TRUE(r.router.Execute(100));
  EXPECT_TRUE(r.router.Execute(107));
  EXPECT_FALSE(r.router.Execute(108));
  EXPECT_EQ(ran, (std::vector<int>{100, 107}));
}

// A target may pass what it does not handle to another object (the palette
// editor while its window exists).
TEST(CommandRouter, ATargetCanPassCommandsOn) {
  std::vector<std::string> log;
  Target editor("editor", &log);
  editor.Handles(12);
  struct Forwarding : Target {
    using Target::Target;
    Target* next = nullptr;
    bool HandleCommand(int id) override {
      return Target::HandleCommand(id) || (next && next->HandleCommand(id));
    }
    bool HandleUpdate(int id, CommandState& state) override {
      return Target::HandleUpdate(id, state) || (next && next->HandleUpdate(id, state));
    }
    bool HasHandler(int id) const override {
      return Target::HasHandler(id) || (next && next->HasHandler(id));
    }
  } app("app", &log);
  CommandRouter router([&] { return std::vector<CommandTarget*>{&app}; });
  EXPECT_FALSE(router.Update(12).enabled);
  app.next = &editor;
  EXPECT_TRUE(router.Execute(12));
  EXPECT_EQ(log, std::vector<std::string>{"editor 12"});
}

}  // namespace
}  // namespace framework::ui
