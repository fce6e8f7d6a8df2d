// The framework's video room: AVI files, written by the explorer's iteration
// movies and the player's frame export.
//
// AviWriter: one video stream at 15 frames a second (the player's export
// chooses its rate), every frame a key frame, encoded with libavcodec and stored by libavformat.
// Frames take the bitmap's size rounded down to multiples of 4: the left columns of the bottom
// rows. A file that grows past partSize bytes continues in the next part,
// named the base name less its last four characters, the part number as
// "%02d" and ".avi" (movie.avi, movie01.avi, movie02.avi, ...); a part file
// already there is replaced unless mayReplacePart says no.
//
// With writeAside each file is written as its name followed by ".part" and
// takes its name only once it is complete, so that a movie that fails or
// whose writer is killed never stands in place of the file it replaces; a
// failed one stays beside it under the ".part" name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framework {
class AbstractBitmap;
}

namespace framework::video {

// An encoder that can go into an AVI file.
struct AviEncoder {
  std::string name;         // libavcodec's name, "msvideo1"
  std::string description;  // its long name
};

// The encoders present that AVI can hold, the default first.
std::vector<AviEncoder> AviEncoders();
// The default: "msvideo1" when present, else uncompressed frames.
std::string DefaultAviEncoder();

class AviWriter {
 public:
  static constexpr int kFrameRate = 15;
  static constexpr int kKeyFrameInterval = 45;
  static constexpr int64_t kPartSize = 2000000000;
  static constexpr const char* kAsideSuffix = ".part";

  AviWriter();
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Takes the size and depth (1, 3 or 4 bytes a pixel) of the bitmap and
  // opens path for frames at that rate (1 or more a second); false when the
  // file, the stream or the encoder cannot be made, or the bitmap is smaller
  // than 4 x 4 pixels.
  bool Start(const std::string& path, framework::AbstractBitmap& bitmap,
             int framesPerSecond = kFrameRate);
  // Encodes the bitmap (of the size given to Start) as the next frame; goes
  // on in the next part when the file has grown past partSize. False when a
  // frame could not be written.
  bool WriteFrame(framework::AbstractBitmap& bitmap);
  // Finishes the file; true when everything went out (and, written aside,
  // the file took its name).
  bool Close();
  // Drops the file being written, never putting it in place: what was
  // written of it goes (files of earlier parts stay).
  void Discard();

  // The encoder of the next Start.
  std::string encoder = DefaultAviEncoder();
  int64_t partSize = kPartSize;
  // Asked with the name of a part file that is already there before it is
  // replaced; false stops the movie there (the frame that filled the part
  // is written, the next WriteFrame fails and PartRefused() says why).
  // Without it every part file is replaced.
  std::function<bool(const std::string& name)> mayReplacePart;
  bool writeAside = false;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameCount() const { return frameCount_; }
  const std::string& CurrentFileName() const { return currentName_; }
  bool PartRefused() const { return partRefused_; }
  // The system's error number (errno) of the last failure of Start,
  // WriteFrame or Close, where the system gave one (a full disk, a folder we
  // may not write); 0 otherwise.
  int SystemError() const { return systemError_; }

 private:
  struct Stream;
  bool Open(const std::string& name);

  std::unique_ptr<Stream> stream_;
  std::string baseName_;
  std::string currentName_;
  int part_ = 0;
  int width_ = 0, height_ = 0;
  int frameCount_ = 0;
  int frameRate_ = kFrameRate;
  bool partRefused_ = false;
  int systemError_ = 0;
};

}  // namespace framework::video
