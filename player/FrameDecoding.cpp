#include "player/FrameDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace player {

namespace {

constexpr size_t kJpegSourceBytes = 4096;

// The JPEG library's source manager over one of our byte streams. The
// library sees only `pub`, which must come first.
struct StreamJpegSource {
  jpeg_source_mgr pub;
  framework::AbstractFile* file;
  bool startOfFile;
  bool reachedEnd;     // the file had no more data to give
  bool fakeEnd;        // the buffer holds the made-up end-of-image marker
  uint64_t delivered;  // bytes of the file handed to the library
  JOCTET buffer[kJpegSourceBytes];
};

// A fatal error of the library jumps back into ReadJpegFrame.
struct JumpingErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

StreamJpegSource* SourceOf(j_decompress_ptr cinfo) {
  return reinterpret_cast<StreamJpegSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr cinfo) {
  SourceOf(cinfo)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  StreamJpegSource* source = SourceOf(cinfo);
  size_t count = size_t(source->file->ReadSome(source->buffer, kJpegSourceBytes));
  source->fakeEnd = false;
  if (count == 0) {
    source->reachedEnd = true;
    if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Cut-off data: an end-of-image marker lets the library finish the
    // image with what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->buffer[0] = JOCTET(0xFF);
    source->buffer[1] = JOCTET(JPEG_EOI);
    count = 2;
    source->fakeEnd = true;
  }
  if (!source->fakeEnd) source->delivered += count;
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = count;
  source->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  StreamJpegSource* source = SourceOf(cinfo);
  while (size_t(count) > source->pub.bytes_in_buffer) {
    count -= long(source->pub.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= size_t(count);
}

// Gives back what was read ahead, so that the file stands right after the
// image and a trailer can be read next.
void TermSource(j_decompress_ptr cinfo) {
  StreamJpegSource* source = SourceOf(cinfo);
  if (source->fakeEnd || source->pub.bytes_in_buffer == 0) return;
  source->file->Seek(-int64_t(source->pub.bytes_in_buffer), framework::AbstractFile::kFromCurrent);
}

void ExitByJump(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JumpingErrorManager*>(cinfo->err)->jump, 1);
}

// Everything the decoding touches lives here, outside the frame that calls
// setjmp, so that nothing the jump skips needs destroying and nothing read
// after it lives in a register.
struct JpegDecoding {
  jpeg_decompress_struct cinfo;
  JumpingErrorManager errors;
  StreamJpegSource source;
  NoGdiBitmap* bitmap;
  FrameLimits limits;
  FrameRefusal refusal;
};

uint64_t Stride(JDIMENSION width) {
  return (uint64_t(width) * 3 + 3) & ~uint64_t(3);
}

// Whether a picture of that size may be made; says why not in *refusal.
bool WithinLimits(const FrameLimits& limits, JDIMENSION width, JDIMENSION height,
                  FrameRefusal* refusal) {
  if (width == 0 || height == 0) return false;
  if (width > JDIMENSION(limits.maxSide) || height > JDIMENSION(limits.maxSide) ||
      int64_t(width) * int64_t(height) > limits.maxPixels) {
    *refusal = FrameRefusal::kTooLarge;
    return false;
  }
  if (limits.width != 0 && (int(width) != limits.width || int(height) != limits.height)) {
    return false;
  }
  if (Stride(width) * uint64_t(height) > limits.maxPixelBytes) {
    *refusal = FrameRefusal::kOverBudget;
    return false;
  }
  return true;
}

// The library calls back into the source and may jump out of any of its
// calls to the setjmp here.
bool Decode(JpegDecoding* d) {
  jpeg_decompress_struct* cinfo = &d->cinfo;
  cinfo->err = jpeg_std_error(&d->errors.pub);
  d->errors.pub.error_exit = ExitByJump;
  if (setjmp(d->errors.jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  d->source.pub.init_source = InitSource;
  d->source.pub.fill_input_buffer = FillInputBuffer;
  d->source.pub.skip_input_data = SkipInputData;
  d->source.pub.resync_to_restart = jpeg_resync_to_restart;
  d->source.pub.term_source = TermSource;
  d->source.pub.next_input_byte = nullptr;
  d->source.pub.bytes_in_buffer = 0;
  cinfo->src = &d->source.pub;

  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK ||
      !WithinLimits(d->limits, cinfo->image_width, cinfo->image_height, &d->refusal)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // Red-green-blue whatever the file's colour space, so that a row never
  // receives more than three bytes a pixel; what cannot be converted fails.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 3 ||
      !WithinLimits(d->limits, cinfo->output_width, cinfo->output_height, &d->refusal) ||
      !d->bitmap->Create(int(cinfo->output_width), int(cinfo->output_height), 3)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const uint64_t stride = Stride(cinfo->output_width);
  while (cinfo->output_scanline < cinfo->output_height) {
    // The pixels made so far against the data taken for them: a scan that
    // ends early is filled in by the library from nothing.
    const uint64_t taken = d->source.delivered - d->source.pub.bytes_in_buffer;
    if (stride * cinfo->output_scanline > kMaxJpegExpansion * taken + kJpegExpansionSlack) {
      d->refusal = FrameRefusal::kTooLittleData;
      jpeg_destroy_decompress(cinfo);
      return false;
    }
    JSAMPROW row = d->bitmap->GetRow(int(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadTrailer(framework::AbstractFile* file, std::vector<uint8_t>* trailer) {
  uint8_t field[4];
  if (!file->Read(field, 4)) return false;
  const int32_t length = int32_t(Le32(field));
  if (length < 0) return false;
  if (int64_t(length) > file->GetRemaining()) {
    file->error = true;  // the block runs past the data
    return false;
  }
  try {
    trailer->resize(size_t(length));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (length > 0 && !file->Read(trailer->data(), uint64_t(length))) {
    trailer->clear();
    return false;
  }
  return true;
}

}  // namespace

bool ReadJpegFrame(framework::AbstractFile* file, NoGdiBitmap* bitmap,
                   std::vector<uint8_t>* trailer, const FrameLimits& limits,
                   FrameRefusal* refusal) {
  if (trailer) trailer->clear();
  if (refusal) *refusal = FrameRefusal::kNone;
  if (file->error) return false;
  auto decoding = std::make_unique<JpegDecoding>();  // zeroed
  decoding->source.file = file;
  decoding->bitmap = bitmap;
  decoding->limits = limits;
  decoding->refusal = FrameRefusal::kNone;
  if (!Decode(decoding.get())) {
    bitmap->Free();
    // Running out of data is a short read, whatever the library made of it.
    if (decoding->source.reachedEnd) {
      file->error = true;
    } else if (refusal) {
      *refusal = decoding->refusal;
    }
    return false;
  }
  bitmap->SwapRedBlue();
  return !trailer || ReadTrailer(file, trailer);
}

void RotateColourTable(const framework::ColourTableEntry table[256],
                       framework::ColourTableEntry rotated[256], int shift) {
  shift %= kCycledColours;
  if (shift < 0) shift += kCycledColours;
  for (int i = 0; i < kFirstCycledColour; ++i) rotated[i] = table[i];
  for (int i = kFirstCycledColour + kCycledColours; i < 256; ++i) rotated[i] = table[i];
  for (int k = 0; k < kCycledColours; ++k) {
    rotated[kFirstCycledColour + (k + shift) % kCycledColours] = table[kFirstCycledColour + k];
  }
}

void RotatePalette(framework::AbstractBitmap* bitmap, int shift) {
  if (shift % kCycledColours == 0 || bitmap->bytesPerPixel != 1) return;
  const framework::ColourTableEntry* table = bitmap->GetColourTable();
  if (!table) return;
  framework::ColourTableEntry rotated[256];
  RotateColourTable(table, rotated, shift);
  bitmap->SetColourTable(rotated, 256);
}

}  // namespace player
