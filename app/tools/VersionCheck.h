// Whether a newer Kel Vane is published: the number at the start of one page
// of the maker's server, read over https at start-up (quietly, speaking up
// only for a newer version) or on "&Check for New Version" (answering every
// time). The page only chooses between two fixed questions: the addresses
// offered are the program's own.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>
#include <string_view>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace app::tools {

inline constexpr const char* kProgramVersion = "2.25";
// The maker's web server: the default update server and the release notes.
inline constexpr const char* kMakerAddress = "https://www.varlowsoftware.com";
inline constexpr const char* kLatestVersionPage = "/latestversion.htm";
inline constexpr const char* kReleaseNotesPage = "/whybuykv/releasenotes.htm";
// How much of the page is read, and how long the server may take.
inline constexpr int kVersionPageBytes = 99;
inline constexpr int kVersionTimeoutMs = 10000;
struct VersionVerdict {
  enum class Answer { kUnreadable, kNewer, kNotNewer };
  Answer answer = Answer::kUnreadable;
  double latest = 0.0;
};

// The page's first kVersionPageBytes bytes read by the "%lf" rules in the C
// locale (white space first, anything after the number ignored; NaN and
// infinities do not count) and compared with kProgramVersion.
VersionVerdict JudgeVersionPage(std::string_view page);

std::string NewerVersionMessage(double latest);
std::string NoNewerVersionMessage();
inline constexpr const char* kVersionUnreadableMessage =
    "Version information could not be read from the Internet. Please check your Internet "
    "connection.\n";

// The "UpdateServer" value of "VariousSettings" when it is an https address,
// else kMakerAddress.
std::string UpdateServerAddress();

class VersionCheck : public QObject {
 public:
  // The questions and messages open over owner; the check goes with it.
  explicit VersionCheck(QWidget* owner);
  ~VersionCheck() override;

  // Asks the server; the answer comes later on the user-interface thread, so
  // the windows stay alive meanwhile. A check already under way is left to
  // finish (an interactive request then makes it answer every outcome).
  void Start(bool interactive);
  bool IsRunning() const { return reply_ != nullptr; }
  // How long the server may stay silent before the check gives up.
  int timeoutMs = kVersionTimeoutMs;

  // Tests only: the update server may also be plain http on 127.0.0.1.
  static void AllowLoopbackHttpForTests(bool allow);
  // The address the check asks: the update server's page, or empty when the
  // server's address is one the check refuses.
  static std::string PageAddress(const std::string& server);

 protected:
  bool event(QEvent* event) override;

 private:
  void Finished();
  void AskToDownload(const std::string& text);

  QPointer<QWidget> owner_;
  QNetworkAccessManager* network_ = nullptr;  // while a check runs
  QNetworkReply* reply_ = nullptr;
  std::string page_;  // what has come of the page so far
  bool interactive_ = false;
  // Written by a quiet check before it posts kUwmNewVersionAvailable.
  std::string pendingMessage_;
};

}  // namespace app::tools
