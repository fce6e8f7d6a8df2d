#include "app/ViewNotices.h"

#include <algorithm>

#include "framework/ui/UserInterfaceThread.h"
#include "platform/Assert.h"

namespace app {

void ViewNotices::Subscribe(NoticeListener* listener) {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  listeners_.push_back(listener);
}

void ViewNotices::Unsubscribe(NoticeListener* listener) {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  // A notice under way walks the list by index: the place stays, emptied.
  std::replace(listeners_.begin(), listeners_.end(), listener,
               static_cast<NoticeListener*>(nullptr));
  if (posting_ == 0) std::erase(listeners_, nullptr);
}

void ViewNotices::Post(const ViewNotice& notice) {
  // Workers report through the views' sinks, which post events; the windows
  // that listen here are widgets.
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  ++posting_;
  // Listeners that subscribe meanwhile hear the next notice.
  const size_t count = listeners_.size();
  for (size_t i = 0; i < count; ++i) {
    if (NoticeListener* listener = listeners_[i]) listener->OnNotice(notice);
  }
  if (--posting_ == 0) std::erase(listeners_, nullptr);
}

ViewNotices& Notices() {
  static ViewNotices board;
  return board;
}

}  // namespace app
