// SPDX-License-Identifier: GPL-3.0-or-later
// Sound effects and music composed here, and voice clips spoken by espeak-ng
// and cleaned with sox (both run with fixed arguments, never through a shell).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

#include "Gen.h"
#include "Phonemes.h"
#include "engine/Catalog.h"

// Builds every sound as a WAV file under the output's sounds folder, either by adding waveforms
// into a buffer of doubles or by running espeak-ng and sox. Synthesised clips take one path: Tone,
// Sweep and NoiseBurst mix into a shared Samples buffer, Normalise sets the level, and WriteWav
// quantises it. Spoken clips go through Speak, which runs the two programs one after the other and
// leaves only the finished file. MakeSounds turns all of this into independent tasks for
// RunParallel. The translation catalogues and JSON tables must already be on disk, because they
// are read before any task starts.
extern char** environ;

namespace contentgen {

namespace {

// Samples per second for everything here: it turns seconds into buffer indexes, goes into the WAV
// header, and is the rate sox resamples the voices to.
constexpr int kRate = 22050;
const double kTau = 2 * std::numbers::pi;

using Samples = std::vector<double>;

// Writes a mono, 16-bit PCM file with the plain 44-byte header. The integers go out in the
// machine's own byte order, and WAV expects little-endian.
void WriteWav(const fs::path& path, const Samples& s) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data. Half a second of silence is 11025 samples, or 22050 bytes, which gives 22086.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  // Format tag 1 is plain PCM; the 1 after it is the channel count.
  u16(1);
  u16(1);
  u32(kRate);
  // Bytes per second, then bytes per sample frame. Both follow from one channel of 2 bytes, so
  // they must change together with the channel count or sample width.
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  for (double v : s) {
    // Clamping comes before scaling so that a mix above 1.0 flattens instead of wrapping round in
    // 16 bits. A peak of 0.85 becomes 27200, and the largest possible value is 32000.
    auto q = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
    u16(static_cast<uint16_t>(q));
  }
  // A stream that failed to open or to write stays failed, so this one test after the writes
  // covers the earlier steps too.
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

Samples Silence(double secs) { return Samples(static_cast<size_t>(secs * kRate), 0.0); }

// Adds a tone with an attack/decay envelope; partials give it a bell or wood colour.
void Tone(Samples& out, double at, double freq, double dur, double amp, double attack, double decay,
          const std::vector<double>& partials = {1.0}) {
  size_t start = static_cast<size_t>(at * kRate);
  size_t n = static_cast<size_t>(dur * kRate);
  // The buffer only grows, and samples are added to what is there, so calls may overlap and come
  // in any order of start time.
  if (out.size() < start + n) out.resize(start + n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Rises in a straight line to 1 over the attack, then falls by a factor of e every decay
    // seconds. With attack 0.003 and decay 0.22 the level is about 0.37 at 0.223 s. A zero attack
    // goes straight to the decay branch, so nothing is divided by zero.
    double env = (t < attack ? t / attack : std::exp(-(t - attack) / decay));
    double tail = std::min(1.0, (dur - t) / 0.02);  // no click at the end
    double v = 0;
    // Entry k of partials is the strength of harmonic k + 1, so a zero entry skips that harmonic.
    for (size_t k = 0; k < partials.size(); ++k) v += partials[k] * std::sin(kTau * freq * (k + 1) * t);
    out[start + i] += amp * env * tail * v;
  }
}

void Sweep(Samples& out, double at, double f0, double f1, double dur, double amp) {
  size_t start = static_cast<size_t>(at * kRate);
  size_t n = static_cast<size_t>(dur * kRate);
  if (out.size() < start + n) out.resize(start + n, 0.0);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double u = static_cast<double>(i) / n;
    // The pitch moves by equal ratios rather than equal steps, as the ear hears it: from 220 to
    // 880 Hz it passes 440 halfway. Both frequencies must be above zero.
    double f = f0 * std::pow(f1 / f0, u);
    // The phase is summed sample by sample because the frequency keeps changing; computing it as
    // frequency times time would bend the pitch away from f.
    phase += kTau * f / kRate;
    // Half a sine wave, so the sweep starts and ends near silence and needs no separate fade.
    double env = std::sin(std::numbers::pi * u);
    out[start + i] += amp * env * std::sin(phase);
  }
}

// A small linear congruential generator. Unsigned overflow wraps by definition, so one seed gives
// the same noise on every machine and the clips come out alike.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed) {}
  double Next() {
    s_ = s_ * 1664525u + 1013904223u;
    // Uses the upper 24 bits, since the low bits of such a generator repeat quickly. The range 0
    // to 16777215 maps to -1 up to just under 1.
    return (static_cast<double>(s_ >> 8) / 8388608.0) - 1.0;
  }

 private:
  uint32_t s_;
};

// A burst of low-passed noise: claps, pops, the air of the suction.
void NoiseBurst(Samples& out, double at, double dur, double amp, double smooth, uint32_t seed) {
  size_t start = static_cast<size_t>(at * kRate);
  size_t n = static_cast<size_t>(dur * kRate);
  if (out.size() < start + n) out.resize(start + n, 0.0);
  Noise nz(seed);
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    double u = static_cast<double>(i) / n;
    // A one-pole low-pass: lp moves a fraction smooth of the way to each new noise value. Near 1
    // the noise stays bright, near 0 it turns dull and also quieter.
    lp += smooth * (nz.Next() - lp);
    out[start + i] += amp * std::exp(-5 * u) * lp;
  }
}

// Scales the buffer so that its loudest sample lands on peak, which means the amplitudes used
// while mixing matter only relative to each other. The tiny starting value keeps a silent buffer
// from dividing by zero.
void Normalise(Samples& s, double peak = 0.85) {
  double m = 1e-9;
  for (double v : s) m = std::max(m, std::abs(v));
  for (double& v : s) v *= peak / m;
}

// Equal temperament from MIDI note 69 at 440 Hz: 12 semitones double the frequency, so 81 gives
// 880 Hz and 60 about 261.6 Hz.
double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Harmonic strengths for Tone. This one has only the odd harmonics 1, 3 and 5.
const std::vector<double> kBell = {1.0, 0.0, 0.35, 0.0, 0.12};
const std::vector<double> kWood = {1.0, 0.25, 0.08};
const std::vector<double> kBrass = {1.0, 0.6, 0.45, 0.3, 0.2, 0.1};

// Gentle looping music: a pad, a bass and a melody walking over chord tones.
Samples Compose(uint64_t seed, double bpm, const std::vector<std::vector<int>>& chords, int barsPerChord,
                const std::vector<double>& melodyColour, double density) {
  // The melody's choices all come from this generator in a fixed order, so adding or removing a
  // draw changes every later note of a track.
  Rng rng(seed);
  const double beat = 60.0 / bpm;
  const int bars = static_cast<int>(chords.size()) * barsPerChord;
  const double length = bars * 4 * beat;
  // The three extra seconds hold notes that ring past the last bar: the pad runs 0.3 s over and
  // the last melody note up to one beat.
  Samples s(static_cast<size_t>(length * kRate) + kRate * 3, 0.0);
  int last = 72;
  for (int bar = 0; bar < bars; ++bar) {
    const auto& ch = chords[static_cast<size_t>(bar / barsPerChord)];
    double t0 = bar * 4 * beat;
    for (int n : ch) Tone(s, t0, Note(n), 4 * beat + 0.3, 0.05, 0.4, 2.5 * beat);
    Tone(s, t0, Note(ch[0] - 12), 2 * beat, 0.22, 0.01, 0.6 * beat, kWood);
    // The bass plays the chord's first note an octave down on beat one, then the fifth above that
    // (7 semitones) on beat three.
    Tone(s, t0 + 2 * beat, Note(ch[0] - 12 + 7), 2 * beat, 0.18, 0.01, 0.6 * beat, kWood);
    for (int step = 0; step < 8; ++step) {
      // Steps are half beats. Odd ones sound with the given density, later even ones are now and
      // then left out, and step 0 is always played so each bar has a firm start.
      if (step % 2 == 1 && !rng.Chance(density)) continue;
      if (step % 2 == 0 && step > 0 && rng.Chance(0.15)) continue;
      // Step to the nearest chord tone above or below, never far.
      std::vector<int> options;
      for (int oct = 60; oct <= 84; oct += 12)
        for (int n : ch) {
          // Takes the note's place within the octave and moves it to the octave at oct. From last
          // = 72 over the chord 60, 64, 67, the options within 5 semitones are 67, 72 and 76.
          int m = n % 12 + oct;
          if (std::abs(m - last) <= 5 && m >= 64 && m <= 84) options.push_back(m);
        }
      // With no chord tone in reach the last note repeats, which also keeps the random index below
      // from getting an empty range.
      if (options.empty()) options.push_back(last);
      int note = options[static_cast<size_t>(rng.Int(0, static_cast<int>(options.size()) - 1))];
      last = note;
      Tone(s, t0 + step * beat / 2, Note(note), beat * 1.5, 0.16, 0.01, 0.45 * beat, melodyColour);
    }
  }
  // Fold the ringing tail back onto the start so the loop joins seamlessly.
  size_t loop = static_cast<size_t>(length * kRate);
  for (size_t i = loop; i < s.size(); ++i) s[i - loop] += s[i];
  s.resize(loop);
  // Levelled after folding, because the added tail can raise the peak.
  Normalise(s, 0.6);
  return s;
}

Samples Fanfare() {
  Samples s;
  const int notes[] = {60, 64, 67, 72};
  // The fourth note starts at 3 * 0.13 = 0.39 s and is held; the two notes below start at the same
  // moment and turn it into a chord.
  for (int i = 0; i < 4; ++i)
    Tone(s, i * 0.13, Note(notes[i]), i == 3 ? 1.2 : 0.3, 0.3, 0.02, i == 3 ? 0.5 : 0.15, kBrass);
  Tone(s, 0.39, Note(76), 1.2, 0.18, 0.02, 0.5, kBrass);
  Tone(s, 0.39, Note(79), 1.2, 0.15, 0.02, 0.5, kBrass);
  Normalise(s);
  return s;
}

// Each block fills its own buffer and writes one file. The noise seeds are constants, so these
// clips do not depend on the run's seed.
void Effects(const Context& ctx) {
  const fs::path d = ctx.out / "sounds";
  {
    Samples s;
    NoiseBurst(s, 0, 0.28, 0.5, 0.2, 3);
    Sweep(s, 0, 220, 880, 0.28, 0.5);
    Tone(s, 0.24, Note(84), 0.25, 0.25, 0.005, 0.06);
    Normalise(s, 0.7);
    WriteWav(d / "suction.wav", s);
  }
  {
    Samples s;
    Sweep(s, 0, 620, 260, 0.38, 0.6);
    Normalise(s, 0.55);
    WriteWav(d / "return.wav", s);
  }
  {
    Samples s;
    Tone(s, 0, Note(88), 0.8, 0.4, 0.003, 0.22, kBell);
    Tone(s, 0.07, Note(95), 0.7, 0.25, 0.003, 0.2, kBell);
    Normalise(s, 0.7);
    WriteWav(d / "token.wav", s);
  }
  WriteWav(d / "fanfare.wav", Fanfare());
  {
    Samples s;
    Tone(s, 0, 2200, 0.05, 0.5, 0.001, 0.008);
    NoiseBurst(s, 0, 0.015, 0.3, 0.6, 5);
    Normalise(s, 0.5);
    WriteWav(d / "click.wav", s);
  }
  const double pops[] = {900, 1250, 700};
  for (int i = 0; i < 3; ++i) {
    Samples s;
    Sweep(s, 0, pops[i], 160, 0.07, 0.8);
    // A different seed for each pop, so the three bursts differ in noise as well as in pitch.
    NoiseBurst(s, 0, 0.03, 0.5, 0.5, 11u + static_cast<uint32_t>(i));
    Tone(s, 0.02, pops[i] * 1.5, 0.15, 0.12, 0.002, 0.04, kBell);
    Normalise(s, 0.75);
    WriteWav(d / ("burst" + std::to_string(i + 1) + ".wav"), s);
  }
  {
    Samples s;  // a springy boing when Smilik is tapped
    size_t n = static_cast<size_t>(0.45 * kRate);
    s.resize(n);
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / kRate;
      // A 330 Hz base with a 9 Hz wobble that dies away and a slow upward drift of 120 Hz per
      // second.
      double f = 330 + 220 * std::exp(-t * 6) * std::sin(kTau * 9 * t) + 120 * t;
      ph += kTau * f / kRate;
      s[i] = std::exp(-t * 5) * std::sin(ph) * std::min(1.0, t / 0.005);
    }
    Normalise(s, 0.6);
    WriteWav(d / "smilik_tap.wav", s);
  }
  {
    Samples s;
    Tone(s, 0, Note(76), 0.5, 0.4, 0.005, 0.15, kBell);
    Tone(s, 0.12, Note(81), 0.6, 0.4, 0.005, 0.2, kBell);
    Normalise(s, 0.65);
    WriteWav(d / "smilik_correct.wav", s);
  }
  {
    Samples s;  // a soft, kind "uh-oh"
    Tone(s, 0, Note(67), 0.3, 0.4, 0.02, 0.15, kWood);
    Tone(s, 0.22, Note(64), 0.45, 0.4, 0.02, 0.2, kWood);
    Normalise(s, 0.55);
    WriteWav(d / "smilik_wrong.wav", s);
  }
  {
    Samples s;
    for (int k = 0; k < 7; ++k)
      NoiseBurst(s, 0.05 + k * 0.19, 0.09, k % 2 ? 0.7 : 0.9, 0.45, 100u + static_cast<uint32_t>(k));
    // Adds a fifth of a second of silence, 4410 samples, after the last clap.
    s.resize(s.size() + kRate / 5, 0.0);
    Normalise(s, 0.7);
    WriteWav(d / "smilik_clapping.wav", s);
  }
  {
    Samples s;
    const int tune[] = {72, 76, 79, 76, 74, 77, 81, 79, 76, 72};
    for (int k = 0; k < 10; ++k) Tone(s, k * 0.14, Note(tune[k]), 0.35, 0.35, 0.003, 0.09, kWood);
    Normalise(s, 0.65);
    WriteWav(d / "smilik_dancinghands.wav", s);
  }
  {
    Samples s;  // the Playtime end: a short cheerful tune
    const int tune[] = {67, 72, 76, 79, 76, 79, 84};
    const double len[] = {0.2, 0.2, 0.2, 0.4, 0.2, 0.2, 1.2};
    double t = 0;
    for (int k = 0; k < 7; ++k) {
      Tone(s, t, Note(tune[k]), len[k] + 0.4, 0.3, 0.005, 0.25, kBell);
      // The clock moves on by the note's length only, while the note itself sounds 0.4 s longer,
      // so neighbours ring into each other.
      t += len[k];
    }
    // The first six lengths add up to 1.4 s, so this chord enters with the final note, and both
    // last 1.6 s.
    for (int n : {60, 64, 67}) Tone(s, 1.4, Note(n), 1.6, 0.08, 0.1, 0.8);
    Normalise(s, 0.7);
    WriteWav(d / "playtime_endmusic.wav", s);
  }
  WriteWav(d / "silence.wav", Silence(0.5));
}

void Music(const Context& ctx) {
  const fs::path d = ctx.out / "sounds";
  // Each track gets its seed from its own name, so changing one leaves the others' melodies alone.
  // Four chords of two bars at 92 beats a minute make a loop of about 20.9 s.
  WriteWav(d / "music_home.wav", Compose(ItemSeed(ctx.seed, "music/home"), 92,
                                         {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}}, 2, kBell, 0.35));
  WriteWav(d / "music_gallery.wav", Compose(ItemSeed(ctx.seed, "music/gallery"), 84,
                                            {{53, 57, 60}, {60, 64, 67}, {50, 53, 57}, {55, 59, 62}}, 2, kWood, 0.25));
  WriteWav(d / "music_playtime.wav", Compose(ItemSeed(ctx.seed, "music/playtime"), 118,
                                             {{60, 64, 67}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}}, 2, kWood, 0.6));
}

// Runs a program; with `output` its standard output goes to that file.
void Run(const std::vector<std::string>& args, const fs::path& output = {}) {
  std::vector<char*> argv;
  // The pointers borrow from args, which must stay unchanged until the program has started. The
  // list has to end with a null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  // Looks the program up on PATH and returns an error number directly instead of setting errno.
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // Released before the result is tested, so the throw below does not leak it.
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  // Waits for the program to end. Being killed by a signal counts as failure, just like a non-zero
  // exit code.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed");
}

// One voice clip. The text is both what is spoken in English and the key for looking up
// translations; file is a name without folder or extension.
struct Line {
  std::string file;
  std::string text;
  int pitch = 72;
  int speed = 145;
};

// Fails the build when the voice would not say the line in its language.
void CheckPhonemes(const fs::path& scratch, const std::string& voice, const std::string& text) {
  // Prints the phonemes without making sound; Run sends them to the scratch file.
  Run({"espeak-ng", "-q", "-x", "-v", voice, text}, scratch);
  std::ifstream f(scratch);
  const std::string phonemes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  // Removed before the verdict, so a reported fault leaves no scratch file behind.
  fs::remove(scratch);
  if (const std::string fault = PhonemeFault(voice, phonemes); !fault.empty())
    throw std::runtime_error("espeak-ng -v " + voice + " \"" + text + "\": " + fault + " (" + phonemes + ")");
}

// Speaks one line in a warm, higher voice and trims, cleans and levels it.
void Speak(const Context& ctx, const Line& l, const std::string& voice = "en-us",
           const std::string& folder = "sounds") {
  // The raw clip has its own name beside the final one, since sox reads one while writing the
  // other and several Speak tasks may run at once.
  fs::path raw = ctx.out / folder / (l.file + ".raw.wav");
  fs::path out = ctx.out / folder / (l.file + ".wav");
  fs::create_directories(raw.parent_path());
  // Only clips outside the main folder, the translated ones, are checked. The folder must exist by
  // now because the scratch file goes into it.
  if (folder != "sounds") CheckPhonemes(ctx.out / folder / (l.file + ".phonemes"), voice, l.text);
  Run({"espeak-ng", "-v", voice + "+f3", "-p", std::to_string(l.pitch), "-s", std::to_string(l.speed), "-w",
       raw.string(), l.text});
  // -R makes sox's dither repeatable. The first silence trims the start; after reverse, the second
  // trims the end and the 0.04 s fade becomes a fade-out. Reversed back, the clip gets a short
  // fade-in, is levelled to -2 dB and padded with 0.05 s before and 0.1 s after. The order of
  // these effects matters.
  Run({"sox",      "-R",      raw.string(), "-r",      std::to_string(kRate),
       "-c",       "1",       "-b",         "16",      out.string(),
       "highpass", "90",      "lowpass",    "7500",    "silence",
       "1",        "0.02",    "0.3%",       "reverse", "silence",
       "1",        "0.02",    "0.3%",       "fade",    "t",
       "0.04",     "reverse", "fade",       "t",       "0.01",
       "norm",     "-2",      "pad",        "0.05",    "0.1"});
  fs::remove(raw);
}

// What a language's voice reads instead of the shown text (pinyin, vowel marks), by English line.
std::map<std::string, std::map<std::string, std::string>> SpokenForms() {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::ifstream f(fs::path(BIMSY_ASSET_DIR) / "spoken.json");
  // Parsing without exceptions yields a discarded value for a missing or broken file, so the
  // single test below covers both.
  const auto doc = nlohmann::json::parse(f, nullptr, false);
  if (!doc.is_object() || !doc.contains("languages")) throw std::runtime_error("cannot read spoken.json");
  for (const auto& [code, lines] : doc["languages"].items()) {
    for (const auto& [english, spoken] : lines.items()) out[code][english] = spoken.get<std::string>();
  }
  return out;
}

// The other languages' voices, from the languages list: (code, espeak-ng voice).
std::vector<std::pair<std::string, std::string>> Voices() {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream f(fs::path(BIMSY_ASSET_DIR) / "languages.json");
  const auto doc = nlohmann::json::parse(f, nullptr, false);
  if (!doc.is_object() || !doc.contains("languages")) throw std::runtime_error("cannot read languages.json");
  for (const auto& l : doc["languages"]) {
    const std::string voice = l.value("voice", std::string());
    // A language with no voice entry is left out and gets no clips of its own.
    if (!voice.empty()) out.emplace_back(l.value("code", std::string()), voice);
  }
  return out;
}

}  // namespace

void MakeSounds(const Context& ctx) {
  // TRANSLATORS: the mascot says this to a toddler who got a puzzle right; short and cheerful.
  const std::vector<Line> lines = {
      {"smilik_amazing", engine::N_("Amazing!")},
      {"smilik_fabulous", engine::N_("Fabulous!")},
      {"smilik_fantastic", engine::N_("Fantastic!")},
      {"smilik_goodwork", engine::N_("Good work!")},
      {"smilik_greatjob", engine::N_("Great job!")},
      {"smilik_iamproudofyou", engine::N_("I am proud of you!")},
      {"smilik_impressive", engine::N_("Impressive!")},
      {"smilik_nicework", engine::N_("Nice work!")},
      {"smilik_outstanding", engine::N_("Outstanding!")},
      {"smilik_thatwasfun", engine::N_("That was fun!")},
      // TRANSLATORS: a happy shout at the end of a puzzle.
      {"smilik_uhaa", engine::N_("Woo hoo!"), 80, 150},
      // TRANSLATORS: the mascot at the start of the bubble Playtime.
      {"playtime_letsplay", engine::N_("Let's play!")},
      // TRANSLATORS: the mascot at the end of the bubble Playtime.
      {"playtime_seeyousoon", engine::N_("See you soon!")},
      // TRANSLATORS: the mascot, sleepy, when the day's play time is used up.
      {"smilik_seeyoutomorrow", engine::N_("See you tomorrow!"), 62, 120},
      {"playtime_giggling", "hee hee hee! ha ha ha!", 95, 210},  // a giggle, in no language
  };
  // The tasks hold ctx by reference, which works because RunParallel joins its threads before it
  // returns.
  std::vector<std::function<void()>> tasks = {[&] { Effects(ctx); }, [&] { Music(ctx); }};
  for (const Line& l : lines) tasks.push_back([&ctx, l] { Speak(ctx, l); });
  // Each language speaks the lines its catalogue translates; the app plays the
  // English clip of any other.
  const auto spokenForms = SpokenForms();
  for (const auto& [code, voice] : Voices()) {
    const auto forms = spokenForms.find(code);
    engine::Catalog catalog;
    std::string error;
    // A language with a voice must have a catalogue. A missing one stops the run here, before any
    // sound is made.
    if (!catalog.LoadMo(ctx.out / "locale" / (code + ".mo"), &error))
      throw std::runtime_error("no catalogue for " + code + ": " + error);
    for (const Line& l : lines) {
      if (!catalog.Has(l.text)) continue;
      Line spoken = l;
      spoken.text = catalog.Get(l.text);
      if (forms != spokenForms.end()) {
        // Spoken forms are looked up by the English line, not by its translation, and replace only
        // what the voice reads.
        if (auto it = forms->second.find(l.text); it != forms->second.end()) spoken.text = it->second;
      }
      // Everything but ctx is copied, as the loop variables are gone when the task runs. The copy
      // voice = voice is spelled out because voice is a structured binding.
      tasks.push_back([&ctx, spoken, voice = voice, folder = "sounds/" + code] { Speak(ctx, spoken, voice, folder); });
    }
  }
  RunParallel(ctx, tasks);
}

}  // namespace contentgen
