/*
 * Keeps a fixed set of textures in a list, most recently used first, and fills them with keyframe
 * rows. EnsureTextures has to create the entries before BindTexture does anything. BindTexture
 * then picks an entry, works out which rows are due, has UploadTexture prepare and send them, and
 * records how far it got, so that a later call can carry on from there.
 */
#include "player/TextureCache.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace player {

namespace {

// The 16 x 16 ordered-dither (Bayer) matrix, built by doubling from [0]: the
// matrix of twice the size is [[4M, 4M + 2], [4M + 3, 4M + 1]].
std::array<std::array<int8_t, 16>, 16> MakeDitherOffsets() {
  int m[16][16] = {{0}};
  for (int size = 1; size < 16; size *= 2) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Taken out first, because the next line overwrites the cell that all four new values
        // derive from. The first round turns [0] into [[0, 2], [3, 1]].
        const int v = 4 * m[y][x];
        m[y][x] = v;
        m[y][x + size] = v + 2;
        m[y + size][x] = v + 3;
        m[y + size][x + size] = v + 1;
      }
    }
  }
  // The matrix holds 0..255; adding 127 rounds the division. 0 becomes -3, 128 becomes 1 and 255
  // becomes 4.
  std::array<std::array<int8_t, 16>, 16> offsets{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      offsets[size_t(y)][size_t(x)] = int8_t((m[y][x] * 7 + 127) / 255 - 3);
  }
  return offsets;
}

}  // namespace

int TextureSize(int n) {
  int size = 1;
  while (size < n) size *= 2;
  return size;
}

int DitherOffset(int row, int column) {
  // Built on the first call and kept for later ones.
  static const auto offsets = MakeDitherOffsets();
  return offsets[size_t(row & 15)][size_t(column & 15)];
}

void UploadTexture(GlApi& gl, const NoGdiBitmap& keyframe, bool sixteenBit, bool respecify,
                   uint32_t firstRow, uint32_t endRow, const TextureUploadSettings& settings,
                   std::vector<uint8_t>* staging) {
  const int w = keyframe.width;
  const int h = keyframe.height;
  const int b = keyframe.bytesPerPixel;
  const int pw = TextureSize(w);
  const int ph = TextureSize(h);
  const bool dither = sixteenBit && settings.dithering;
  // Rows are copied unchanged only when they are three bytes a pixel and undithered and, for a
  // whole upload, when the picture fills the texture exactly.
  const bool convert = dither || b != 3 || (!settings.subtextures && (w != pw || h != ph));

  const int extentWidth = settings.subtextures ? w : pw;
  const int first = settings.subtextures ? int(firstRow) : 0;
  const int rows = settings.subtextures ? int(endRow) - int(firstRow) : ph;
  // Rounds each row up to a multiple of four bytes, as the unpack alignment set below requires: 5
  // pixels are 15 bytes and take 16.
  const size_t pitch = (size_t(extentWidth) * 3 + 3) & ~size_t(3);
  // The zeros are what makes the columns past the picture black.
  staging->assign(pitch * size_t(std::max(rows, 0)), 0);

  const framework::ColourTableEntry* table = keyframe.GetColourTable();
  for (int r = 0; r < rows; ++r) {
    const int textureRow = first + r;
    // Pictures are stored top-down, textures bottom-up; rows past the top of
    // the picture repeat its top row.
    const uint8_t* in = keyframe.GetRow(textureRow < h ? h - 1 - textureRow : 0);
    uint8_t* out = staging->data() + size_t(r) * pitch;
    if (!convert) {
      std::memcpy(out, in, size_t(w) * 3);
      continue;
    }
    for (int x = 0; x < w; ++x, out += 3) {
      uint8_t rgb[3];
      if (b == 1) {
        const framework::ColourTableEntry& c = table[in[x]];
        rgb[0] = c.red, rgb[1] = c.green, rgb[2] = c.blue;
      } else {
        const uint8_t* p = in + size_t(x) * size_t(b);
        rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
      }
      const int offset = dither ? DitherOffset(r, x) : 0;
      // The sum is an int, so 254 + 4 is limited to 255 instead of wrapping round to 2.
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(rgb[c] + offset, 0, 255));
    }
  }

  gl.TexParameter(GlApi::kTextureWrapS, GlApi::kRepeat);
  gl.TexParameter(GlApi::kTextureWrapT, GlApi::kRepeat);
  gl.TexParameter(GlApi::kTextureMagFilter, GlApi::kLinear);
  // OpenGL's default minifying filter expects mipmaps, and none are uploaded here.
  gl.TexParameter(GlApi::kTextureMinFilter, GlApi::kLinear);
  gl.PixelStore(GlApi::kUnpackAlignment, 4);
  // Zero row length and skips make OpenGL read the staging rows from their start, whatever was set
  // before.
  gl.PixelStore(GlApi::kUnpackRowLength, 0);
  gl.PixelStore(GlApi::kUnpackSkipRows, 0);
  gl.PixelStore(GlApi::kUnpackSkipPixels, 0);
  const int internalFormat = sixteenBit ? GlApi::kRgb5 : GlApi::kRgb8;
  if (!settings.subtextures) {
    gl.TexImage(internalFormat, pw, ph, staging->data());
    return;
  }
  // Reserves storage without contents; the rows follow in the call below.
  if (respecify) gl.TexImage(internalFormat, pw, ph, nullptr);
  if (rows > 0) gl.TexSubImage(0, first, w, rows, staging->data());
}

void TextureCache::EnsureTextures(int keyframeWidth, int keyframeHeight) {
  // DeleteTextures leaves the remembered size alone, so it is the entry count that brings about
  // new textures after it.
  if (keyframeWidth == keyframeWidth_ && keyframeHeight == keyframeHeight_ &&
      entries_.size() == size_t(kEntries)) {
    return;
  }
  DeleteTextures();
  uint32_t names[kEntries] = {};
  gl_->GenTextures(kEntries, names);
  for (uint32_t name : names) entries_.push_back({name});
  keyframeWidth_ = keyframeWidth;
  keyframeHeight_ = keyframeHeight;
}

void TextureCache::DeleteTextures() {
  if (!entries_.empty()) {
    std::vector<uint32_t> names;
    for (const TextureCacheEntry& entry : entries_) names.push_back(entry.name);
    gl_->DeleteTextures(int(names.size()), names.data());
  }
  entries_.clear();
}

TextureCacheEntry* TextureCache::Find(const NoGdiBitmap* keyframe) {
  for (TextureCacheEntry& entry : entries_) {
    // Keyframes are told apart by address; their contents are not compared.
    if (entry.bitmap == keyframe) return &entry;
  }
  return nullptr;
}

void TextureCache::Touch(TextureCacheEntry* entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (&*it == entry) {
      // splice relinks the node without copying it, so pointers to entries stay valid.
      entries_.splice(entries_.begin(), entries_, it);
      return;
    }
  }
}

void TextureCache::BindTexture(const NoGdiBitmap& keyframe, bool sixteenBit, uint32_t rowLimit,
                               const TextureUploadSettings& settings) {
  if (entries_.empty()) return;
  const uint32_t height = uint32_t(keyframe.height);
  TextureCacheEntry* found = Find(&keyframe);
  // Only a complete texture in the wanted format is used as it is; a partly filled one goes on to
  // receive more rows.
  if (found && found->sixteenBit == sixteenBit && found->rowsUploaded == height) {
    gl_->BindTexture(found->name);
    Touch(found);
    return;
  }
  // Unused entries have a null bitmap, so searching for null finds the first of them.
  TextureCacheEntry* entry = found ? found : Find(nullptr);
  if (!entry) entry = &entries_.back();
  if (entry->sixteenBit != sixteenBit) entry->valid = false;
  // Starts again from row 0 for another keyframe, for storage about to be specified anew, and for
  // whole uploads.
  if (entry->bitmap != &keyframe || !entry->valid || !settings.subtextures) entry->rowsUploaded = 0;
  uint32_t end = height;
  // With subtextures, a height of 480 and a limit of 200, successive calls end at 200, 400 and
  // 480. As the limit is below the height here, a huge limit never enters the sum and cannot
  // overflow it.
  if (rowLimit < height) end = std::min(entry->rowsUploaded + rowLimit, height);
  // Has to come before the upload, which acts on whichever texture is bound.
  gl_->BindTexture(entry->name);
  UploadTexture(*gl_, keyframe, sixteenBit, !entry->valid, entry->rowsUploaded, end, settings,
                &staging_);
  entry->rowsUploaded = end;
  entry->bitmap = &keyframe;
  entry->sixteenBit = sixteenBit;
  entry->valid = true;
  Touch(entry);
}

}  // namespace player
