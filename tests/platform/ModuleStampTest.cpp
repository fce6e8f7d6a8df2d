#include "platform/ModuleStamp.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstring>

namespace {

constexpr uint32_t kStampNoteType = 0x4b560001;

// Two pages, the second one unreadable, with an ELF image laid out in the
// first as each case says: the crash report hands any mapping that starts
// with an ELF header to the stamp look-up, so a header whose program headers
// or notes point elsewhere must not make it fault.
class ImagePages {
 public:
  ImagePages() {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(pages);
    mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~ImagePages() { munmap(base_, 2 * page_); }
  ImagePages(const ImagePages&) = delete;
  ImagePages& operator=(const ImagePages&) = delete;

  unsigned char* base() const { return base_; }
  size_t page() const { return page_; }

 private:
  unsigned char* base_;
  size_t page_;
};

// A position-independent image with one note segment at noteOffset holding
// our stamp note; the program headers at phoff.
void WriteImage(unsigned char* image, uint64_t phoff, uint64_t noteOffset, uint64_t noteSize) {
  ElfW(Ehdr) header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_type = ET_DYN;
  header.e_phoff = phoff;
  header.e_phentsize = sizeof(ElfW(Phdr));
  header.e_phnum = 1;
  std::memcpy(image, &header, sizeof header);
  if (phoff + sizeof(ElfW(Phdr)) <= 256) {
    ElfW(Phdr) segment{};
    segment.p_type = PT_NOTE;
    segment.p_vaddr = noteOffset;
    segment.p_memsz = noteSize;
    std::memcpy(image + phoff, &segment, sizeof segment);
  }
  if (noteOffset + 28 <= 512) {
    const uint32_t note[7] = {8, 8, kStampNoteType, 0x566c654b, 0x00656e61, 0x12345678, 0x9};
    std::memcpy(image + noteOffset, note, sizeof note);  // "KelVane\0", stamp 0x912345678
  }
}

TEST(ModuleStamp, ReadsTheNoteOfAnImageAndNeverFaultsOnAForeignOne) {
  ImagePages pages;
  const uint64_t beyond = pages.page();  // the first byte of the unreadable page
  const struct {
    const char* name;
    uint64_t phoff, noteOffset, noteSize;
    bool found;
  } cases[] = {
      {"stamp note", 64, 256, 28, true},
      {"program headers unreadable", beyond, 256, 28, false},
      {"notes unreadable", 64, beyond, 28, false},
      {"notes running into the unreadable page", 64, beyond - 12, 28, false},
      {"notes past the end of memory", 64, ~uint64_t(0) - 64, 1024, false},
  };
  for (const auto& c : cases) {
    std::memset(pages.base(), 0, pages.page());
    WriteImage(pages.base(), c.phoff, c.noteOffset, c.noteSize);
    int64_t stamp = 0;
    EXPECT_EQ(platform::FindModuleStampByBase(pages.base(), &stamp), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(stamp, 0x912345678) << c.name;
    }
  }
  // A header cut by the unreadable page.
  unsigned char* late = pages.base() + pages.page() - 16;
  std::memcpy(late, ELFMAG, SELFMAG);
  int64_t stamp = 0;
  EXPECT_FALSE(platform::FindModuleStampByBase(late, &stamp));
}

}  // namespace
