// Host cost of the graphics calls that the receive loops make per sample slot (one slot can be
// as short as 0.2 ms): PutPixel, and one GetImage/PutImage row of 640 hi-colour pixels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/modules.h"
#include "pc/video.h"
#include "tests/support/station_folder.h"

namespace {

struct HiColourScreen {
  testsupport::TempStationFolder folder;
  HiColourScreen() {
    folder.Install("HICOL32.BGI");
    pc::Options o;
    o.Set("dir", folder.path().string());
    pc::ResetMachineForTest();
    pc::InitDos(o);
    pc::InitGraphics(o);
    int driver = pc::InstallUserDriver("HICOL32");
    int mode = 0;
    pc::InitGraph(driver, mode, "");
  }
  ~HiColourScreen() { pc::ShutdownGraphics(); }
};

void BM_PutPixel(benchmark::State& state) {
  HiColourScreen screen;
  int x = 0, y = 0;
  for (auto _ : state) {
    pc::SetRGBPalette(pc::kPixelColorSlot, x & 31, y & 31, 7);
    pc::PutPixel(x, y, 0);
    if (++x == 640) {
      x = 0;
      y = (y + 1) % 480;
    }
  }
}
BENCHMARK(BM_PutPixel);

void BM_ImageRow640(benchmark::State& state) {
  HiColourScreen screen;
  std::vector<std::uint8_t> row(pc::ImageSize(0, 0, 639, 0));
  int y = 0;
  for (auto _ : state) {
    pc::GetImage(0, y, 639, y, row.data());
    pc::PutImage(0, (y + 240) % 480, row.data(), pc::NormalPut);
    y = (y + 1) % 240;
  }
}
BENCHMARK(BM_ImageRow640);

void BM_Snapshot(benchmark::State& state) {
  HiColourScreen screen;
  for (auto _ : state) benchmark::DoNotOptimize(pc::CaptureFrame());
}
BENCHMARK(BM_Snapshot);

}  // namespace

BENCHMARK_MAIN();
