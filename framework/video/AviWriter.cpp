/*
 * Encodes bitmaps as the frames of an AVI file and splits a long movie into numbered parts. Start
 * fixes the size and rate and calls Open, which builds the encoder and the file; each WriteFrame
 * then crops the picture, converts it to the encoder's pixel format and sends the packets to the
 * muxer. When a file outgrows partSize, WriteFrame closes it and opens the next under the same
 * settings. The library objects of one file live in a Stream, and stream_ is null whenever no file
 * is open. Close completes the file and Discard deletes it.
 */
#include "framework/video/AviWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "framework/AbstractBitmap.h"
#include "platform/FileSystem.h"

namespace framework::video {

namespace {

constexpr const char* kDefaultEncoder = "msvideo1";
constexpr const char* kUncompressed = "rawvideo";

const AVOutputFormat* AviFormat() {
  return av_guess_format("avi", nullptr, nullptr);
}

// Accepts null, so the result of a lookup by name can be passed straight in. The query answers 1
// for yes, 0 for no and a negative code for unknown; only a plain yes counts.
bool FitsAvi(const AVCodec* codec) {
  const AVOutputFormat* avi = AviFormat();
  return codec && avi && codec->type == AVMEDIA_TYPE_VIDEO && av_codec_is_encoder(codec) &&
         avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

// The system's error number inside one of the libraries' error codes, or 0
// for their own codes.
int SystemErrorOf(int code) {
  // System errors are small numbers negated, so -28 gives 28, while the libraries' own codes lie
  // far below -4096.
  return code < 0 && code > -4096 ? AVUNERROR(code) : 0;
}

}  // namespace

std::vector<AviEncoder> AviEncoders() {
  std::vector<AviEncoder> encoders;
  void* state = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&state)) {
    // Hardware wrappers need devices this machine may not have.
    if (!FitsAvi(codec) || (codec->capabilities & AV_CODEC_CAP_HARDWARE) ||
        (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      continue;
    AviEncoder encoder{codec->name, codec->long_name ? codec->long_name : codec->name};
    if (encoder.name == DefaultAviEncoder()) {
      encoders.insert(encoders.begin(), encoder);
    } else {
      encoders.push_back(encoder);
    }
  }
  return encoders;
}

std::string DefaultAviEncoder() {
  return FitsAvi(avcodec_find_encoder_by_name(kDefaultEncoder)) ? kDefaultEncoder : kUncompressed;
}

struct AviWriter::Stream {
  // The free functions accept null, so a Stream that Open gave up halfway can be dropped at any
  // stage. The file handle is closed separately because avformat_free_context does not do it.
  ~Stream() {
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Hands the encoder's packets to the file; with a null frame, the last.
  bool Encode(AVFrame* input) {
    // A null frame puts the encoder into draining; it takes no further frames afterwards.
    if (avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      const int result = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input first, EOF that draining is done; both end the
      // loop as success.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      // Writing the header may change the stream's time base, so the encoder's timestamps are
      // converted instead of assumed equal.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // A full disk shows in the file's error, not in the muxer's answer.
      if (av_interleaved_write_frame(format, packet) < 0 || format->pb->error < 0) return false;
    }
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  std::vector<uint8_t> bgr;  // the cropped picture, rows top-down
  // Set when a frame could not be converted or written: WriteFrame then refuses more, and Close
  // skips draining and reports failure.
  bool failed = false;
};

AviWriter::AviWriter() = default;

AviWriter::~AviWriter() {
  // The outcome is lost here; a caller who needs it calls Close first, or Discard to drop the
  // movie.
  Close();
}

bool AviWriter::Start(const std::string& path, framework::AbstractBitmap& bitmap,
                      int framesPerSecond) {
  // Comes before the names change, because Close uses currentName_ to put an earlier movie in
  // place.
  Close();
  baseName_ = currentName_ = path;
  part_ = 0;
  partRefused_ = false;
  systemError_ = 0;
  frameRate_ = framesPerSecond;
  // Clearing the two lowest bits rounds down to a multiple of 4: 323 becomes 320, and 3 becomes 0,
  // which is refused below.
  width_ = bitmap.width & ~3;
  height_ = bitmap.height & ~3;
  if (width_ <= 0 || height_ <= 0 || frameRate_ <= 0 || !bitmap.IsValid()) return false;
  return Open(path);
}

bool AviWriter::Open(const std::string& name) {
  // The libraries' notes about conversions they cannot speed up are no
  // message for the user.
  av_log_set_level(AV_LOG_ERROR);
  currentName_ = name;
  frameCount_ = 0;
  auto stream = std::make_unique<Stream>();
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
  // An encoder name that is unknown or does not fit AVI falls back to uncompressed frames instead
  // of failing.
  if (!FitsAvi(codec)) codec = avcodec_find_encoder_by_name(kUncompressed);
  if (!codec || avformat_alloc_output_context2(&stream->format, nullptr, "avi", name.c_str()) < 0 ||
      !(stream->codec = avcodec_alloc_context3(codec)))
    return false;
  AVCodecContext* context = stream->codec;
  context->width = width_;
  context->height = height_;
  // One tick is one frame, so WriteFrame can use the frame number as its timestamp.
  context->time_base = {1, frameRate_};
  context->framerate = {frameRate_, 1};
  context->gop_size = kKeyFrameInterval;
  context->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_BGR24;
  if (stream->format->oformat->flags & AVFMT_GLOBALHEADER)
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The encoder is opened before its parameters are copied, since opening can fill in header data
  // the stream needs.
  if (avcodec_open2(context, codec, nullptr) < 0 ||
      !(stream->stream = avformat_new_stream(stream->format, nullptr)) ||
      avcodec_parameters_from_context(stream->stream->codecpar, context) < 0)
    return false;
  stream->stream->time_base = context->time_base;
  // What an earlier movie left under the name written goes: the movie's own
  // name, or aside, the leftovers of a movie that failed there.
  const std::string file = writeAside ? name + kAsideSuffix : name;
  std::remove(file.c_str());
  if (const int opened = avio_open(&stream->format->pb, file.c_str(), AVIO_FLAG_WRITE);
      opened < 0) {
    systemError_ = SystemErrorOf(opened);
    return false;
  }
  stream->frame = av_frame_alloc();
  stream->packet = av_packet_alloc();
  if (stream->frame && stream->packet) {
    stream->frame->format = context->pix_fmt;
    stream->frame->width = width_;
    stream->frame->height = height_;
    stream->scale = sws_getContext(width_, height_, AV_PIX_FMT_BGR24, width_, height_,
                                   context->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  }
  // scale stays null when the frame or packet could not be allocated, so this one test covers all
  // three.
  if (!stream->scale || av_frame_get_buffer(stream->frame, 0) < 0 ||
      avformat_write_header(stream->format, nullptr) < 0) {
    systemError_ = SystemErrorOf(stream->format->pb->error);
    // A movie that never started leaves no file.
    stream.reset();
    // The file has been closed by the reset; Windows does not delete an open one.
    std::remove(file.c_str());
    return false;
  }
  stream->bgr.resize(size_t(width_) * size_t(height_) * 3);
  // Only a stream whose header was written gets here, which is what lets Close write a trailer.
  stream_ = std::move(stream);
  return true;
}

bool AviWriter::WriteFrame(framework::AbstractBitmap& bitmap) {
  if (!stream_ || stream_->failed || bitmap.width < width_ || bitmap.height < height_) return false;
  Stream& s = *stream_;
  // The bottom rows, as a bottom-up picture's first bytes hold them.
  const int top = bitmap.height - height_;
  // One-byte pixels are indexes into the colour table; otherwise the first three bytes are blue,
  // green and red, and a fourth is ignored.
  const framework::ColourTableEntry* table =
      bitmap.bytesPerPixel == 1 ? bitmap.GetColourTable() : nullptr;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = bitmap.GetRow(top + y);
    uint8_t* out = s.bgr.data() + size_t(y) * size_t(width_) * 3;
    for (int x = 0; x < width_; ++x, out += 3) {
      if (table) {
        const framework::ColourTableEntry& c = table[row[x]];
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
      } else {
        const uint8_t* p = row + size_t(x) * size_t(bitmap.bytesPerPixel);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
      }
    }
  }
  const uint8_t* planes[1] = {s.bgr.data()};
  const int strides[1] = {width_ * 3};
  // The encoder may still hold the previous frame's buffer; this call gives the frame its own copy
  // before it is overwritten.
  if (av_frame_make_writable(s.frame) < 0 ||
      sws_scale(s.scale, planes, strides, 0, height_, s.frame->data, s.frame->linesize) !=
          height_) {
    s.failed = true;
    return false;
  }
  // Open sets frameCount_ back to 0, so timestamps start afresh in each part.
  s.frame->pts = frameCount_;
  if (!s.Encode(s.frame)) {
    systemError_ = SystemErrorOf(s.format->pb->error);
    s.failed = true;
    return false;
  }
  ++frameCount_;
  // The position counts what is still buffered; the file's size does not.
  const int64_t size = avio_tell(s.format->pb);
  // Checked after the frame is written, so a part can exceed partSize by its last frame. A
  // position that cannot be told counts as not full.
  if (size < 0 || size <= partSize) return true;
  // Close destroys the Stream that s refers to, so s must not be used below.
  if (!Close()) return false;
  ++part_;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02d.avi", part_);
  // Drops the last four characters: movie.avi becomes movie, and part 1 is movie01.avi. A name of
  // four characters or fewer leaves an empty stem.
  const std::string stem = baseName_.size() > 4 ? baseName_.substr(0, baseName_.size() - 4) : "";
  const std::string next = stem + suffix;
  std::error_code error;
  if (mayReplacePart && std::filesystem::exists(next, error) && !mayReplacePart(next)) {
    partRefused_ = true;
    return true;
  }
  // The frame is already in the finished part; false here means the next one could not be opened.
  return Open(next);
}

bool AviWriter::Close() {
  if (!stream_) return true;
  Stream& s = *stream_;
  const bool failedBefore = s.failed;
  bool ok = !failedBefore && s.Encode(nullptr);
  // Called even after a failure, since it also releases the muxer's data; ok stands on the right
  // so that it cannot skip the call.
  ok = av_write_trailer(s.format) == 0 && ok;
  // The file's error tells why; a close that fails may say it last.
  const int written = s.format->pb->error;
  const int closed = avio_closep(&s.format->pb);
  ok = closed == 0 && ok;
  stream_.reset();
  // After an earlier failure the number WriteFrame stored is kept, as it names the first cause.
  if (!ok && !failedBefore) systemError_ = SystemErrorOf(written < 0 ? written : closed);
  if (writeAside && ok) {
    const std::string aside = currentName_ + kAsideSuffix;
    ok = platform::MoveFileInPlace(aside, currentName_, false);
    if (!ok) systemError_ = errno;
  }
  return ok;
}

void AviWriter::Discard() {
  if (!stream_) return;
  // Closes the file without draining or a trailer, and has to come before the removal.
  stream_.reset();
  std::remove((writeAside ? currentName_ + kAsideSuffix : currentName_).c_str());
}

}  // namespace framework::video
