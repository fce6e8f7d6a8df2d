// The favourites browser's thumbnails for a folder of 200 documents (640 x
// 480, 8-bit, run-length coded, as the explorer saves them):
//   Thumbnails/cached  every thumbnail from its stamp (the usual listing)
//   Thumbnails/first   every document read whole and its stamp written
// beside QImageReader/..., the plain way: Qt's own reader decoding the same
// BMP files (the stamps, or the documents) and scaling each to 100 x 75.
// vs_qt is our time over the peer's, per listing. Run by hand:
//   build/bench/app_favourites_bench
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tools/Favourites.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "support/PeerComparison.h"

using namespace app::tools;

namespace {

namespace fs = std::filesystem;
constexpr int kDocuments = 200;

std::string folder;
std::vector<std::string> documents;

void MakeFolder() {
  folder = (fs::temp_directory_path() / "kelvane-favourites-bench").string();
  fs::remove_all(folder);
  fs::create_directories(folder);
  framework::Bitmap picture;
  picture.Create(640, 480, 1);
  std::vector<framework::ColourTableEntry> table(256);
  for (int i = 0; i < 256; ++i)
    table[size_t(i)] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
  picture.SetColourTable(table.data(), 256);
  for (int k = 0; k < kDocuments; ++k) {
    // Bands like an escape-time picture's, different in each document.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        *picture.GetPixelAddress(x, y) =
            uint8_t(((x - 320) * (x - 320) + (y - 240) * (y - 240) + k * 997) / 900 % 200 + 10);
    const std::string path = folder + "/place" + std::to_string(1000 + k) + ".kv";
    framework::SaveBmpFile(path.c_str(), &picture, "MAND\0\0\0\0", 8, true);
    documents.push_back(path);
  }
}

void Ours(benchmark::State& state, bool cached) {
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      fs::remove_all(folder + "/Stamps");
      state.ResumeTiming();
    }
    app::tools::ThumbnailMaker maker(folder);
    framework::Bitmap thumbnail;
    for (const std::string& path : documents) maker.Make(path, &thumbnail);
    benchmark::DoNotOptimize(thumbnail.GetRow(0));
  }
}

void Peer(benchmark::State& state, bool cached) {
  std::vector<QString> files;
  for (const std::string& path : documents) {
    const std::string stamp = folder + "/Stamps/" + fs::path(path).filename().string();
    files.push_back(QString::fromStdString(cached ? stamp : path));
  }
  for (auto _ : state) {
    for (const QString& file : files) {
      QImageReader reader(file, "bmp");
      QImage image = reader.read().scaled(100, 75);
      benchmark::DoNotOptimize(image.constBits());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  MakeFolder();
  {
    // The stamps the cached rows read.
    app::tools::ThumbnailMaker maker(folder);
    framework::Bitmap thumbnail;
    for (const std::string& path : documents) maker.Make(path, &thumbnail);
  }
  for (bool cached : {true, false}) {
    const std::string args = cached ? "/cached" : "/first";
    bench::Add("QImageReader" + args, Peer, cached)->Unit(benchmark::kMillisecond)->UseRealTime();
    bench::Add("Thumbnails" + args, Ours, cached)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  bench::PeerRatioReporter reporter({{"Thumbnails", "QImageReader"}}, "vs_qt");
  const int result = bench::RunComparison(argc, argv, reporter);
  fs::remove_all(folder);
  return result;
}
