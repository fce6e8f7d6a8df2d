// Loading a zoom movie's keyframes: sixteen 640 x 480 keyframes of a zoom
// into the classic set read from memory; "keyframe_time" is the time of one
// keyframe (keyframes per second are its inverse).
//   ReadNextFrame/rle8       encoding 4: 8-bit keyframes, run-length coded
//   ReadNextFrame/deflate24  encoding 7: 24-bit keyframes, deflated
// beside FFmpegBmp/..., libavcodec's BMP decoder on the same frames: the
// run-length coded BMPs as files of their own, and the deflated ones
// inflated by zlib first. Both keep every keyframe of the movie in memory of
// its own until the movie is done with, as a player must. vs_ffmpeg is our
// time over the peer's. Run pinned:
//   taskset -c 5 build/bench/player_keyframe_decode_bench
#include <zlib.h>

#include "BenchMovies.h"
#include "framework/MemIOFile.h"
#include "player/ZoomMovie.h"
#include "support/PeerComparison.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kKeyframes = 16;

enum Kind { kRle8 = 1, kDeflate24 = 3 };

struct Frames {
  std::string movie;                 // ours
  std::vector<std::string> records;  // the peer's: BMP files, or deflated BMPs
  std::vector<size_t> rawSizes;      // of the deflated ones
};

const Frames& FramesOf(Kind kind) {
  static const auto make = [](int bytes) {
    player::KeyframeStore keyframes = bench::ZoomKeyframes(kKeyframes, bytes);
    Frames frames{bench::Movie(keyframes), {}, {}};
    for (const auto& keyframe : keyframes) {
      const std::string bmp = bench::StandaloneBmp(*keyframe);
      if (bytes == 1) {
        frames.records.push_back(bmp);
        continue;
      }
      uLongf packedSize = compressBound(uLong(bmp.size()));
      std::string packed(packedSize, '\0');
      compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
               reinterpret_cast<const Bytef*>(bmp.data()), uLong(bmp.size()));
      packed.resize(packedSize);
      frames.records.push_back(packed);
      frames.rawSizes.push_back(bmp.size());
    }
    return frames;
  };
  static const Frames rle = make(1), deflated = make(3);
  return kind == kRle8 ? rle : deflated;
}

// Seconds per keyframe, so that the fastest repetition's row (the "_min" row)
// carries its own; keyframes per second are its inverse.
benchmark::Counter KeyframeTime() {
  return benchmark::Counter(
      kKeyframes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ReadNextFrame(benchmark::State& state, Kind kind) {
  const std::string& movie = FramesOf(kind).movie;
  std::string message;
  for (auto _ : state) {
    framework::MemIOFile file(movie.data(), movie.size());
    player::ZoomMovie zoom;
    zoom.ReadHeader(&file, &message);
    while (zoom.loadedCount < zoom.frameCount &&
           zoom.ReadNextFrame(&file, &message) == player::ZoomMovie::kDone) {
    }
    if (zoom.loadedCount != kKeyframes) state.SkipWithError("the movie did not load");
    benchmark::DoNotOptimize(zoom.Keyframe(kKeyframes - 1)->GetRow(0));
  }
  state.counters["keyframe_time"] = KeyframeTime();
}

// Loads the frames as a player must: each into memory of its own, all kept
// until the movie is closed (here, the end of the iteration), by a decoder
// opened for the movie.
void FFmpegBmp(benchmark::State& state, Kind kind) {
  const Frames& frames = FramesOf(kind);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_BMP);
  AVPacket* packet = av_packet_alloc();
  std::vector<AVFrame*> kept(frames.records.size());
  std::vector<uint8_t> raw;
  for (auto _ : state) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_open2(context, codec, nullptr);
    for (size_t i = 0; i < frames.records.size(); ++i) {
      const std::string& record = frames.records[i];
      packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(record.data()));
      packet->size = int(record.size());
      if (kind == kDeflate24) {
        raw.resize(frames.rawSizes[i]);
        uLongf size = uLongf(raw.size());
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(record.data()),
                   uLong(record.size()));
        packet->data = raw.data();
        packet->size = int(size);
      }
      kept[i] = av_frame_alloc();
      if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, kept[i]) < 0) {
        state.SkipWithError("libavcodec refused a frame");
      }
    }
    benchmark::DoNotOptimize(kept.back()->data[0]);
    for (AVFrame*& frame : kept) av_frame_free(&frame);
    avcodec_free_context(&context);
  }
  av_packet_free(&packet);
  state.counters["keyframe_time"] = KeyframeTime();
}

}  // namespace

int main(int argc, char** argv) {
  for (const Kind kind : {kRle8, kDeflate24}) {
    const std::string args = kind == kRle8 ? "/rle8" : "/deflate24";
    bench::Add("FFmpegBmp" + args, FFmpegBmp, kind)->Unit(benchmark::kMillisecond)->UseRealTime();
    bench::Add("ReadNextFrame" + args, ReadNextFrame, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  bench::PeerRatioReporter reporter({{"ReadNextFrame", "FFmpegBmp"}}, "vs_ffmpeg");
  return bench::RunComparison(argc, argv, reporter);
}
