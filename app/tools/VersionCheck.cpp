/*
 * Fetches the start of one web page, reads a version number from it and compares that with the
 * program's own. Start sends the request, the reply's signals gather up to kVersionPageBytes in
 * page_, and Finished judges them and reports. reply_ is non-null exactly while a check runs,
 * which keeps checks from overlapping. A quiet check reports a newer version through an event
 * posted to itself, while an interactive one answers directly.
 */
#include "app/tools/VersionCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "app/AppEvents.h"
#include "framework/NumberText.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/UserMessages.h"

namespace app::tools {

namespace {

// Shared by the whole process and off by default; PageAddress reads it on each call.
bool loopbackHttpAllowed = false;

// Only a page the server says it found counts; an error page's text never.
bool PageFound(const QNetworkReply* reply) {
  // The attribute is invalid when no HTTP answer arrived, for instance after a failed connection.
  // A 200 passes, a 404 does not.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

double OwnVersion() {
  double own = 0.0;
  // Parsed by the same function as the page, so a page that says 2.25 compares equal to the
  // program's 2.25 and counts as not newer.
  framework::ParseDouble(kProgramVersion, &own);
  return own;
}

}  // namespace

VersionVerdict JudgeVersionPage(std::string_view page) {
  VersionVerdict verdict;
  // substr accepts a page shorter than the limit. When no number can be read, the answer keeps its
  // default, kUnreadable.
  if (!framework::ParseDouble(page.substr(0, kVersionPageBytes), &verdict.latest)) return verdict;
  // The comparison is numeric, not by version parts: 2.3 is newer than 2.25, but 2.10 is 2.1 and
  // therefore not newer.
  verdict.answer = verdict.latest > OwnVersion() ? VersionVerdict::Answer::kNewer
                                                 : VersionVerdict::Answer::kNotNewer;
  return verdict;
}

std::string NewerVersionMessage(double latest) {
  return std::string("A newer version of Kel Vane is available from ") + kMakerAddress +
         "\nThe current version is " + framework::FormatFixed(OwnVersion(), 2) +
         " and the new version is " + framework::FormatFixed(latest, 2) +
         ".\nWould you like to download the new version?";
}

std::string NoNewerVersionMessage() {
  return "No new version of Kel Vane is available. The current version is " +
         framework::FormatFixed(OwnVersion(), 2) + ".\n";
}

std::string UpdateServerAddress() {
  const auto key = framework::OpenSettingsKey("VariousSettings");
  const std::string server =
      key ? framework::ReadSettingText(key.get(), "UpdateServer", 1000, kMakerAddress)
          : std::string(kMakerAddress);
  // PageAddress acts as the test of the setting: an address it refuses gives an empty text, and
  // the maker's address is used instead. Start therefore does not have to handle an empty address.
  return VersionCheck::PageAddress(server).empty() ? std::string(kMakerAddress) : server;
}

std::string VersionCheck::PageAddress(const std::string& server) {
  // Strict mode makes a malformed address invalid where the tolerant mode would try to repair it.
  const QUrl url(QString::fromStdString(server), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
      url.hasFragment())
    return {};
  const bool https = url.scheme() == QLatin1String("https");
  const bool loopback = loopbackHttpAllowed && url.scheme() == QLatin1String("http") &&
                        url.host() == QLatin1String("127.0.0.1");
  if (!https && !loopback) return {};
  std::string address = server;
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address + kLatestVersionPage;
}

void VersionCheck::AllowLoopbackHttpForTests(bool allow) {
  loopbackHttpAllowed = allow;
}

// The owner is also the QObject parent and so deletes the check.
VersionCheck::VersionCheck(QWidget* owner) : QObject(owner), owner_(owner) {}

VersionCheck::~VersionCheck() = default;

void VersionCheck::Start(bool interactive) {
  // Set before the test for a running check, so that an interactive request turns a quiet check
  // into one that answers; a later quiet request does not turn it back.
  interactive_ = interactive_ || interactive;
  if (reply_) return;
  QNetworkRequest request(QUrl(QString::fromStdString(PageAddress(UpdateServerAddress()))));
  request.setTransferTimeout(timeoutMs);
  // A redirect may not leave https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  // The network stack (its threads, its proxy and TLS state) is the check's
  // alone: made for it here and released when it ends.
  network_ = new QNetworkAccessManager(this);
  reply_ = network_->get(request);
  page_.clear();
  QObject::connect(reply_, &QNetworkReply::readyRead, this, [this] {
    // Only the start of the page counts; the rest is never read.
    if (!PageFound(reply_)) return;
    // Asks for no more than is still wanted: with 60 bytes held, at most 39 are read.
    page_ += reply_->read(kVersionPageBytes - page_.size()).toStdString();
    // A full buffer ends the check at once, without waiting for the rest of the transfer.
    if (int(page_.size()) >= kVersionPageBytes) Finished();
  });
  QObject::connect(reply_, &QNetworkReply::finished, this, [this] { Finished(); });
}

// Reached from readyRead when the buffer is full and from the finished signal otherwise. Clearing
// reply_ first makes a second arrival return at once.
void VersionCheck::Finished() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  const bool whole = int(page_.size()) >= kVersionPageBytes;
  // A full buffer is enough, whatever becomes of the transfer afterwards. A shorter page counts
  // only if the transfer ended without error and with a success status.
  const bool failed = !whole && (reply->error() != QNetworkReply::NoError || !PageFound(reply));
  if (!failed && !whole) page_ += reply->read(kVersionPageBytes - page_.size()).toStdString();
  // Disconnected before the abort, because abort itself emits finished.
  reply->disconnect(this);
  reply->abort();
  // The reply goes with its manager.
  network_->deleteLater();
  network_ = nullptr;
  // The state of this check is taken over and reset before any message opens, so that a check
  // started from then on begins with its own.
  const bool interactive = interactive_;
  interactive_ = false;

  const VersionVerdict verdict = failed ? VersionVerdict{} : JudgeVersionPage(page_);
  page_.clear();
  switch (verdict.answer) {
    case VersionVerdict::Answer::kUnreadable:
      if (interactive)
        framework::ui::ShowMessage(kVersionUnreadableMessage, framework::ui::MessageIcon::kWarning,
                                   owner_);
      break;
    case VersionVerdict::Answer::kNewer:
      if (interactive) {
        AskToDownload(NewerVersionMessage(verdict.latest));
      } else {
        // Asked once the present event is through, as any other message.
        pendingMessage_ = NewerVersionMessage(verdict.latest);
        QCoreApplication::postEvent(this, new QEvent(kUwmNewVersionAvailable));
      }
      break;
    case VersionVerdict::Answer::kNotNewer:
      if (interactive)
        framework::ui::ShowMessage(NoNewerVersionMessage(),
                                   framework::ui::MessageIcon::kInformation, owner_);
      break;
  }
}

void VersionCheck::AskToDownload(const std::string& text) {
  if (framework::ui::AskYesNo(text, owner_) != framework::ui::MessageAnswer::kYes) return;
  const std::string notes = std::string(kMakerAddress) + kReleaseNotesPage;
  framework::ui::OpenWithShell(owner_, notes.c_str());
}

bool VersionCheck::event(QEvent* event) {
  if (event->type() != kUwmNewVersionAvailable) return QObject::event(event);
  // Taken out before the question opens, so a further event finds no text and asks nothing. The
  // explicit clear is needed because a moved-from string has no guaranteed content.
  const std::string text = std::move(pendingMessage_);
  pendingMessage_.clear();
  if (!text.empty()) AskToDownload(text);
  return true;
}

}  // namespace app::tools
