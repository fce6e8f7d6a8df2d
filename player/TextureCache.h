// The OpenGL back end's keyframe textures: nine textures reused in
// least-recently-used order, so that zooming back and forth over a few
// keyframes reuses their textures, and the upload of a keyframe into a
// power-of-two texture (24-bit or 16-bit storage, an optional ordered dither,
// whole or a range of rows at a time).
//
// A texture holds its keyframe bottom row first (texture row y is picture
// row h - 1 - y, GL's t growing upwards); texture rows past the picture
// repeat its top row, columns past it are black. Keyframes of 3 or 4 bytes
// a pixel hold red, green, blue while OpenGL draws; 8-bit ones go through
// their colour table.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "player/GlApi.h"
#include "player/NoGdiBitmap.h"

namespace player {

struct TextureCacheEntry {
  uint32_t name = 0;
  const NoGdiBitmap* bitmap = nullptr;  // null while unused
  uint32_t rowsUploaded = 0;            // counted from texture row 0
  bool valid = false;                   // the storage has been specified for this bitmap
  bool sixteenBit = false;              // the internal format it was made with
};

// How textures are filled, from the process-wide render settings.
struct TextureUploadSettings {
  bool subtextures = false;  // "GLSubtextures": row ranges, storage specified once
  bool dithering = false;    // "GLTextureDithering": ordered dither of 16-bit textures
};

class TextureCache {
 public:
  static constexpr int kEntries = 9;

  explicit TextureCache(GlApi* gl) : gl_(gl) {}

  // Nine fresh textures for keyframes of that size, unless the cache already
  // holds them.
  void EnsureTextures(int keyframeWidth, int keyframeHeight);
  // Deletes every texture (one call) and empties the cache.
  void DeleteTextures();
  // The entry holding this keyframe, or null.
  TextureCacheEntry* Find(const NoGdiBitmap* keyframe);
  // Moves the entry to the front, the others keeping their order.
  void Touch(TextureCacheEntry* entry);
  // Makes the keyframe's texture the bound one, uploading what is missing:
  // all of it, or with subtextures at most rowLimit further rows (all when
  // rowLimit is not below the keyframe's height). An entry is taken from the
  // keyframe's own, the first unused, or the least recently used.
  void BindTexture(const NoGdiBitmap& keyframe, bool sixteenBit, uint32_t rowLimit,
                   const TextureUploadSettings& settings);

  // Most recently used first.
  const std::list<TextureCacheEntry>& Entries() const { return entries_; }

 private:
  std::list<TextureCacheEntry> entries_;
  int keyframeWidth_ = 0;
  int keyframeHeight_ = 0;
  GlApi* gl_;
  std::vector<uint8_t> staging_;
};

// Fills the bound texture from rows firstRow .. endRow - 1 of the keyframe's
// texture (all of it without subtextures), respecifying its storage first
// when asked. staging is the reused buffer of prepared rows.
void UploadTexture(GlApi& gl, const NoGdiBitmap& keyframe, bool sixteenBit, bool respecify,
                   uint32_t firstRow, uint32_t endRow, const TextureUploadSettings& settings,
                   std::vector<uint8_t>* staging);

// The smallest power of two (from 1) not below n.
int TextureSize(int n);

// The dither offset (-3..4) added to each channel at (row & 15, column & 15)
// of a dithered upload: the 16 x 16 ordered-dither matrix scaled to 5-bit
// steps.
int DitherOffset(int row, int column);

}  // namespace player
