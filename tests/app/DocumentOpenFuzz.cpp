// Fuzz entry point for opening any file as a document: whatever the bytes,
// the open must end without a fault, and an open that fails must say so and
// leave the document as it was made: not ready, nothing to calculate.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CZephonDoc.h"
#include "framework/ui/UserMessages.h"

namespace {

class CountingMessages final : public framework::ui::UserMessages {
 public:
  framework::ui::MessageAnswer Show(QWidget*, const std::string&, framework::ui::MessageButtons,
                                    framework::ui::MessageIcon,
                                    framework::ui::MessageAnswer) override {
    ++shown;
    return framework::ui::MessageAnswer::kOk;
  }
  int shown = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string InputPath() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/document-open-fuzz-" +
         std::to_string(getpid()) + ".kv";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = InputPath();
  static CountingMessages messages;
  framework::ui::UserMessages::SetInstance(&messages);
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  messages.shown = 0;
  {
    app::CZephonDoc doc;
    const bool opened = doc.OnOpenDocument(path);
    Check(opened == doc.IsReady());
    if (!opened) Check(messages.shown == 1 && doc.Source() == app::DocumentSource::kNone);
    Check(doc.Grid() != nullptr);
  }
  std::remove(path.c_str());
  framework::ui::UserMessages::SetInstance(nullptr);
  return 0;
}
