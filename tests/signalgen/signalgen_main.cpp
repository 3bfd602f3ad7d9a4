// signalgen: renders a test picture (or a PNG) as FAX or SSTV audio into a 16-bit mono WAV file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "tests/signalgen/signalgen.h"

namespace {

const char kHelp[] =
    "usage: signalgen --mode MODE[,MODE...] [options] --out FILE.wav\n"
    "\n"
    "Modes (several, comma-separated, are sent one after the other):\n"
    "  m1 s1 dx sc2-180 (alias wr)   colour SSTV with VIS\n"
    "  avt94 avt188                  AVT: VIS, 1200 Hz pulses, lines without sync\n"
    "  bw8 bw32                      black-and-white SSTV (frame sync, line syncs)\n"
    "  fax faxcolor                  FAX: start signal, phasing, picture lines, stop signal\n"
    "  tone sweep                    a plain tone or a linear sweep\n"
    "\n"
    "Picture:\n"
    "  --picture testcard|FILE.png   (default testcard)\n"
    "  --size WxH                    test card size (default: the mode's size; FAX 640x480)\n"
    "  --save-picture FILE.png       also write the picture as given to the first mode\n"
    "Signal:\n"
    "  --rate HZ                     sample rate (default 11025; 44100 also usual)\n"
    "  --amplitude A                 peak amplitude, full scale 1.0 (default 0.5)\n"
    "  --ppm X                       sender clock error: every duration times (1 + X/1e6)\n"
    "  --snr DB                      add white Gaussian noise: signal power over noise power in\n"
    "                                the full band (0 to rate/2)\n"
    "  --seed N                      noise seed (default 1; same seed, same samples)\n"
    "  --lead S, --trail S           seconds of silence before and after (default 0)\n"
    "  --gap S                       seconds of silence between modes (default 1)\n"
    "SSTV:\n"
    "  --no-vis | --vis CODE         leave out the VIS header, or send another 7-bit code\n"
    "  --no-scottie-sync             leave out the Scottie extra sync before the first line\n"
    "  --lines N                     send only the first N lines\n"
    "  --attention                   1600/2200 Hz calling tones before the VIS\n"
    "  --avt-pulses N                1200 Hz pulses before an AVT picture (default 1)\n"
    "FAX:\n"
    "  --lpm N                       lines per minute: 60 80 90 120 240 360 480 (default 120)\n"
    "  --pixels N                    pixels per line (default 1810, IOC 576)\n"
    "  --phasing N                   phasing lines (default 20)\n"
    "  --start S, --stop S           seconds of start (300 Hz) and stop (450 Hz) signal (5)\n"
    "  --start-rate HZ, --stop-rate HZ\n"
    "  --am                          weather-satellite form: 2400 Hz carrier, picture in amplitude\n"
    "Tone:\n"
    "  --hz F | --hz F0:F1           frequency of the tone, or sweep start and end\n"
    "  --seconds S                   duration (default 1)\n";

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "signalgen: %s\n(see signalgen --help)\n", why.c_str());
  std::exit(2);
}

double Number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') Usage("bad number for " + option + ": " + text);
  return v;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  for (std::string part; std::getline(ss, part, sep);) parts.push_back(part);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace signalgen;
  std::vector<std::string> modes;
  std::string picture_arg = "testcard", out, save_picture, size, hz = "1500";
  int rate = 11025, width = 0, height = 0;
  double amplitude = 0.5, ppm = 0, gap = 1.0, seconds = 1.0;
  RecordOptions record;
  SstvOptions sstv;
  FaxOptions fax;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) Usage(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--mode")
      modes = Split(value(), ',');
    else if (a == "--picture")
      picture_arg = value();
    else if (a == "--size")
      size = value();
    else if (a == "--save-picture")
      save_picture = value();
    else if (a == "--out")
      out = value();
    else if (a == "--rate")
      rate = static_cast<int>(Number(a, value()));
    else if (a == "--amplitude")
      amplitude = Number(a, value());
    else if (a == "--ppm")
      ppm = Number(a, value());
    else if (a == "--snr")
      record.snr_db = Number(a, value());
    else if (a == "--seed")
      record.seed = static_cast<std::uint64_t>(Number(a, value()));
    else if (a == "--lead")
      record.lead_silence = Number(a, value());
    else if (a == "--trail")
      record.trail_silence = Number(a, value());
    else if (a == "--gap")
      gap = Number(a, value());
    else if (a == "--no-vis")
      sstv.vis = false;
    else if (a == "--vis")
      sstv.vis_code = static_cast<int>(Number(a, value()));
    else if (a == "--no-scottie-sync")
      sstv.scottie_start_sync = false;
    else if (a == "--lines")
      sstv.lines = static_cast<int>(Number(a, value()));
    else if (a == "--attention")
      sstv.attention_tones = true;
    else if (a == "--avt-pulses")
      sstv.avt_pulses = static_cast<int>(Number(a, value()));
    else if (a == "--lpm")
      fax.lines_per_minute = Number(a, value());
    else if (a == "--pixels")
      fax.pixels_per_line = static_cast<int>(Number(a, value()));
    else if (a == "--phasing")
      fax.phasing_lines = static_cast<int>(Number(a, value()));
    else if (a == "--start")
      fax.start_seconds = Number(a, value());
    else if (a == "--stop")
      fax.stop_seconds = Number(a, value());
    else if (a == "--start-rate")
      fax.start_rate_hz = Number(a, value());
    else if (a == "--stop-rate")
      fax.stop_rate_hz = Number(a, value());
    else if (a == "--am")
      fax.am = true;
    else if (a == "--hz")
      hz = value();
    else if (a == "--seconds")
      seconds = Number(a, value());
    else
      Usage("unknown option " + a);
  }
  if (modes.empty()) Usage("no --mode");
  if (out.empty()) Usage("no --out");
  if (rate <= 0) Usage("the rate must be positive");
  if (!size.empty()) {
    const auto wh = Split(size, 'x');
    if (wh.size() != 2) Usage("--size wants WxH");
    width = static_cast<int>(Number("--size", wh[0]));
    height = static_cast<int>(Number("--size", wh[1]));
  }

  try {
    Signal signal(rate, amplitude, ppm);
    for (size_t m = 0; m < modes.size(); ++m) {
      const std::string& mode = modes[m];
      if (m > 0 && gap > 0) signal.Silence(gap);
      auto picture_for = [&](int w, int h) {
        Picture p = picture_arg == "testcard" ? TestPicture(width ? width : w, height ? height : h)
                                              : testsupport::ReadPng(picture_arg);
        if (m == 0 && !save_picture.empty()) testsupport::WritePng(save_picture, p);
        return p;
      };
      if (mode == "tone" || mode == "sweep") {
        const auto f = Split(hz, ':');
        if (mode == "sweep" && f.size() == 2)
          signal.Sweep(Number("--hz", f[0]), Number("--hz", f[1]), seconds);
        else if (mode == "tone" && f.size() == 1)
          signal.Tone(Number("--hz", f[0]), seconds);
        else
          Usage("--hz wants F for a tone and F0:F1 for a sweep");
      } else if (mode == "fax" || mode == "faxcolor") {
        FaxOptions o = fax;
        o.colour = mode == "faxcolor";
        AppendFax(signal, picture_for(640, 480), o);
      } else if (auto sm = SstvModeByName(mode)) {
        const SstvTiming& t = Timing(*sm);
        AppendSstv(signal, *sm, picture_for(t.width, t.lines), sstv);
      } else {
        Usage("unknown mode " + mode);
      }
    }
    WriteWav(out, Record(signal, record), rate);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "signalgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
