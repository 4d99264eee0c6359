// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TextureLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

namespace {
// Decodes to the renderer's own pixel layout so uploads need no conversion.
SDL_Surface* Decode(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "Cannot open " + file.string() + ": no such file";
    return nullptr;
  }
  SDL_Surface* raw = IMG_Load(file.string().c_str());
  if (!raw) {
    error = "Cannot decode " + file.string() + ": " + IMG_GetError();
    return nullptr;
  }
  // The conversion makes a new surface, so the raw one is freed whether or not it worked. The
  // caller owns the surface returned.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!s) error = "Cannot convert " + file.string() + ": " + SDL_GetError();
  return s;
}

#ifdef __EMSCRIPTEN__
// The site sends large opaque pictures as WebP under their PNG names; the
// program's own decoder reads PNG only, the browser's reads both.
bool OnlyTheBrowserDecodes(const std::filesystem::path& file) {
  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  if (!rw) return false;
  unsigned char head[12] = {};
  const bool read = SDL_RWread(rw, head, 1, sizeof head) == sizeof head;
  SDL_RWclose(rw);
  // Bytes 4 to 7 hold the RIFF size and are not compared. A file shorter than 12 bytes fails the
  // read and counts as not WebP.
  return read && std::equal(head, head + 4, "RIFF") && std::equal(head + 8, head + 12, "WEBP");
}
#endif

// Compares the resolved paths part by part, not as text: "/data/../etc/x" is not under "/data",
// and neither is "/database/x". The file need not exist. An empty root holds nothing, and a path
// that cannot be resolved counts as outside.
bool Under(const std::filesystem::path& file, const std::filesystem::path& root) {
  if (root.empty()) return false;
  std::error_code ec;
  const auto f = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  const auto r = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++fi) {
    if (ri->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *ri) return false;
  }
  return true;
}
}  // namespace

// The threads start in the body, once every member is built, because Worker uses the mutex and the
// queue at once. With no workers, Pump decodes on the calling thread instead.
TextureLoader::TextureLoader(Renderer* renderer, Resources& resources, Log& log, Clock& clock, int workers)
    : renderer_(renderer), resources_(resources), log_(log), clock_(clock) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Worker(); });
}

// A worker in the middle of a decode still finishes and stores its surface, so the surfaces nobody
// took are freed only after the joins, when no thread can write another.
TextureLoader::~TextureLoader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& f : inFlight_) {
    if (f->surface_) SDL_FreeSurface(f->surface_);
    f->surface_ = nullptr;
  }
  for (auto& [_, p] : prefetched_) {
    if (p->surface) SDL_FreeSurface(p->surface);
  }
  for (auto& [_, r] : refits_) {
    if (r->surface) SDL_FreeSurface(r->surface);
  }
}

std::string TextureLoader::FolderUrl(const std::string& folder, const std::string& file) {
  std::string s = folder;
  if (!s.empty() && s.back() != '/') s += '/';
  s += file;
  if (s.find("://") == std::string::npos) s = "file://" + s;
  std::string out;
  for (char c : s) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::filesystem::path> TextureLoader::UrlToPath(const std::string& url, std::string* error) {
  const std::string scheme = "file://";
  if (url.compare(0, scheme.size(), scheme) != 0) {
    if (error) *error = "Unsupported address " + url + ": only file:// is served";
    return std::nullopt;
  }
  // Only blanks are ever escaped, so only "%20" is read back.
  std::string path;
  const std::string rest = url.substr(scheme.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest.compare(i, 3, "%20") == 0) {
      path += ' ';
      // Skips two of the three characters; the loop's own step skips the third.
      i += 2;
    } else {
      path += rest[i];
    }
  }
  if (path.empty()) {
    if (error) *error = "Empty file address " + url;
    return std::nullopt;
  }
  return std::filesystem::path(path);
}

bool TextureLoader::Allowed(const std::filesystem::path& file) const {
  if (Under(file, resources_.DataFolder()) || Under(file, resources_.AssetDir())) return true;
  for (const auto& dir : resources_.ExtraAssetDirs()) {
    if (Under(file, dir)) return true;
  }
  return false;
}

// Hands back a handle at once and never runs the callback itself. A refused or malformed address
// also goes into inFlight_, already marked decoded with its error, so the caller hears of it from
// Complete just as it hears of a success.
FetchHandle TextureLoader::Fetch(const std::string& url, std::function<void(PictureFetch&)> callback) {
  auto f = std::make_shared<PictureFetch>();
  f->url_ = url;
  f->callback_ = std::move(callback);
  f->frame_ = clock_.Frame();
  inFlight_.push_back(f);
  std::string error;
  auto file = UrlToPath(url, &error);
  if (file && !Allowed(*file)) {
    // Addresses come from data files; they may not reach outside the app's folders.
    error = "Refused " + url + ": outside the data folder";
    file.reset();
  }
  if (!file) {
    f->error_ = error;
    f->decoded_ = true;
    return f;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({f, nullptr, *file});
  }
  wake_.notify_one();
  return f;
}

size_t TextureLoader::Pending() const { return inFlight_.size(); }

// The lock is held only while a job is taken, so several workers can decode at the same time.
// Stopping is checked before the queue, so no new job starts once the destructor has begun.
void TextureLoader::Worker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    DecodeJob(job);
    decoded_.notify_all();
  }
}

void TextureLoader::DecodeJob(Job& job) {
  std::string error;
  SDL_Surface* s = Decode(job.file, error);
  // A refit wants fewer texels than the file may hold. Shrinking here keeps that work off the main
  // thread, which then only uploads. A decode that already has the wanted size is stored as it is.
  if (s && job.refit && (s->w != job.refit->width || s->h != job.refit->height)) {
    SDL_Surface* small = Shrink(s, job.refit->width, job.refit->height);
    SDL_FreeSurface(s);
    s = small;
    if (!s) error = "cannot shrink " + job.file.string() + ": " + SDL_GetError();
  }
  Store(job, s, error);
}

// Picks single texels without blending them, and never enlarges: a larger width or height is cut
// to the source's. The caller keeps the source surface and owns the new one.
SDL_Surface* TextureLoader::Shrink(SDL_Surface* s, int width, int height) {
  if (!s || width <= 0 || height <= 0 || s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_SetError("not a picture to shrink");
    return nullptr;
  }
  width = std::min(width, s->w);
  height = std::min(height, s->h);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  // The texels the renderer picks when it draws the whole picture at this
  // size (16.16 steps from the middle of the first), so the picture looks
  // the same drawn from either.
  const uint32_t incx = (static_cast<uint32_t>(s->w) << 16) / static_cast<uint32_t>(width);
  const uint32_t incy = (static_cast<uint32_t>(s->h) << 16) / static_cast<uint32_t>(height);
  // The source column for each target column, worked out once and used for every row. From 10
  // texels to 4 the step is 2.5 and the first position 1.25, so columns 1, 3, 6 and 8 are taken.
  std::vector<int> cols(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    cols[static_cast<size_t>(x)] =
        static_cast<int>((uint64_t{incx / 2} + uint64_t{incx} * static_cast<uint64_t>(x)) >> 16);
  }
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>((uint64_t{incy / 2} + uint64_t{incy} * static_cast<uint64_t>(y)) >> 16);
    // The pitch is in bytes and may include padding, so rows are found through byte pointers
    // before the cast to texels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        static_cast<ptrdiff_t>(sy) * s->pitch);
    auto* dst =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch);
    for (int x = 0; x < width; ++x) dst[x] = row[cols[static_cast<size_t>(x)]];
  }
  return out;
}

// Returns false only while the browser is still decoding; the caller then asks again later. True
// means finished: s is set, or it is null and error says why. Without a browser the decode runs
// right here.
bool TextureLoader::DecodeOffThread(const std::filesystem::path& file, SDL_Surface*& s, std::string& error) {
#ifdef __EMSCRIPTEN__
  const std::string path = file.string();
  int state = web::DecodeState(path);
  if (state == -2) {
    web::StartDecode(path);
    state = web::DecodeState(path);
  }
  if (state == 0) return false;
  // Any other state, or a decode that yields no surface, falls through to the program's own
  // decoder.
  if (state == 1 && (s = web::TakeDecoded(path))) return true;
#endif
  s = Decode(file, error);
  return true;
}

// Tells whether a job could be decoded without waiting. Asking also moves it along: Arrived may
// request the file, and a file that is here gets its browser decode started.
bool TextureLoader::Ready(Job& job) {
  if (!Arrived(job)) return false;
#ifdef __EMSCRIPTEN__
  const std::string path = job.file.string();
  if (web::DecodeState(path) == -2 && Resources::Arrival(job.file) > 0) web::StartDecode(path);
  return web::DecodeState(path) != 0;
#else
  return true;
#endif
}

// Hands the surface to whichever of the three owners the job names. Surface, error and the decoded
// flag change under one lock, so a thread that sees the flag under that lock also sees the result.
void TextureLoader::Store(Job& job, SDL_Surface* s, const std::string& error) {
  std::lock_guard lock(mutex_);
  if (job.refit) {
    job.refit->surface = s;
    job.refit->error = error;
    job.refit->decoded = true;
  } else if (job.prefetch) {
    job.prefetch->surface = s;
    job.prefetch->error = error;
    job.prefetch->decoded = true;
  } else {
    job.fetch->surface_ = s;
    job.fetch->error_ = error;
    job.fetch->decoded_ = true;
  }
}

// False means the file has been requested and is worth waiting for. A file that is simply missing
// counts as arrived, so the job runs and fails with a message instead of staying queued for good.
bool TextureLoader::Arrived(Job& job) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(job.file, ec)) return true;
#ifdef __EMSCRIPTEN__
  const int state = web::FileState(job.file.string());
  if (state == 0) {
    web::RequestFile(job.file.string());
    return false;
  }
  if (state > 0) return true;
#endif
  return true;  // Decode reports the missing file
}

// Stands in for the workers when there are none. Each call decodes at least one job whose file is
// here, then goes on until the time budget is spent. Jobs not done go back to the queue.
void TextureLoader::DecodeBetweenFrames() {
  using SteadyClock = std::chrono::steady_clock;
  const auto started = SteadyClock::now();
  const uint64_t frame = clock_.Frame();
  bool decodedOne = false;
  std::deque<Job> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(jobs_);
  }
  for (auto it = waiting.begin(); it != waiting.end();) {
    // A fetch from an earlier frame ignores the budget in fixed-step runs, since the frame that
    // takes it must not depend on the machine's speed.
    const bool due = waitForDecodes_ && it->fetch && it->fetch->frame_ < frame;
    const double spent = std::chrono::duration<double>(SteadyClock::now() - started).count();
    if (!Arrived(*it) || (!due && decodedOne && spent >= kDecodeBudgetSeconds)) {
      ++it;
      continue;
    }
    SDL_Surface* s = nullptr;
    std::string error;
    if (!DecodeOffThread(it->file, s, error)) {
      ++it;  // the browser is still decoding it
      continue;
    }
    Store(*it, s, error);
    decodedOne = true;
    it = waiting.erase(it);
  }
  // Jobs queued since the swap go behind those left over, which keeps the order of asking.
  std::lock_guard lock(mutex_);
  for (auto& job : jobs_) waiting.push_back(std::move(job));
  jobs_.swap(waiting);
}

// True when a fixed-step run has to hold its frame: a fetch from an earlier frame cannot be
// decoded yet. Prefetches and refits do not count. With workers it is always false, because Pump
// itself waits for them.
bool TextureLoader::Stalled() {
  if (!workers_.empty() || !waitForDecodes_) return false;
  const uint64_t frame = clock_.Frame();
  // Only the main thread touches the jobs when there are no workers.
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [&](Job& j) { return j.fetch && j.fetch->frame_ < frame && !Ready(j); });
}

// Fills the empty textures that Load handed out before their pictures could be decoded. Zero from
// Arrival leaves an entry for a later call, a positive value decodes it, and a negative one logs
// the error.
void TextureLoader::FillArrived() {
  for (auto it = coming_.begin(); it != coming_.end();) {
    const int arrival = Resources::Arrival(it->second.file);
    if (arrival == 0) {
      ++it;
      continue;
    }
    std::string error = "no picture \"" + it->first + "\" (its file did not arrive)";
    SDL_Surface* s = nullptr;
    if (arrival > 0 && !DecodeOffThread(it->second.file, s, error)) {
      ++it;
      continue;
    }
    if (s) {
      TexturePtr t = Upload(s, it->first);
      SDL_FreeSurface(s);
      if (t) {
        // The texture already handed out takes the pixels, so everything holding it shows the
        // picture without asking again. Only now does it enter the cache.
        it->second.texture->Adopt(*t);
        cache_[it->first] = it->second.texture;
      } else {
        log_.Error("pictures: cannot upload " + it->first + ": " + SDL_GetError());
      }
    } else {
      log_.Error("pictures: " + error);
    }
    // Done with, loaded or not: a failure is logged once and its texture stays empty.
    it = coming_.erase(it);
  }
}

void TextureLoader::TakeBrowserDecode(Prefetched& p) {
#ifdef __EMSCRIPTEN__
  if (!p.browser || p.decoded) return;
  const int state = web::DecodeState(p.file.string());
  if (state == 0) return;
  // Decoded, or not by the browser (its Load decodes it then).
  if (state == 1) p.surface = web::TakeDecoded(p.file.string());
  p.decoded = true;
#else
  (void)p;
#endif
}

bool TextureLoader::PollBrowserDecodes() {
  bool decoding = false;
#ifdef __EMSCRIPTEN__
  for (auto& [path, p] : prefetched_) {
    TakeBrowserDecode(*p);
    if (p->browser && !p->decoded) decoding = true;
  }
  // Load gave up on these and decoded them itself. The browser's result is dropped only once its
  // decode has ended, so a file stays listed until then.
  std::erase_if(abandoned_, [](const std::filesystem::path& file) {
    if (web::DecodeState(file.string()) == 0) return false;
    web::DropDecoded(file.string());
    return true;
  });
#endif
  return decoding;
}

// Moves every stage on by one step, on the main thread: browser results and late files first, then
// decoding or waiting for it, then the uploads. Complete comes before the prefetches and refits,
// so pictures already asked for are uploaded first. The refit check is last and may queue new
// jobs.
void TextureLoader::Pump() {
  PollBrowserDecodes();
  if (!coming_.empty()) FillArrived();
  const uint64_t frame = clock_.Frame();
  if (workers_.empty()) {
    DecodeBetweenFrames();
  } else if (waitForDecodes_) {
    std::unique_lock lock(mutex_);
    // Waits only for what was asked for in earlier frames: a fetch begun in frame 7 does not hold
    // up frame 7, but it does hold up frame 8. Refits are not waited for.
    decoded_.wait(lock, [&] {
      return std::all_of(inFlight_.begin(), inFlight_.end(),
                         [&](const FetchHandle& f) { return f->decoded_ || f->frame_ >= frame; }) &&
             std::all_of(prefetched_.begin(), prefetched_.end(),
                         [&](const auto& p) { return p.second->decoded || p.second->frame >= frame; });
    });
  }
  Complete(false);
  if (!prefetched_.empty()) UploadPrefetched();
  if (!refits_.empty()) FinishRefits();
  RefitPictures();
}

// Seconds until Pump next has something to do: 0 while fetches, late files or refits are under
// way, otherwise the time to the earliest deadline RefitPictures found. Prefetches are not
// counted.
double TextureLoader::IdleFor() const {
  if (!inFlight_.empty() || !coming_.empty() || !refits_.empty()) return 0.0;
  if (nextRefitCheck_ == kIdleForever) return kIdleForever;
  return std::max(0.0, nextRefitCheck_ - clock_.TimeExact());
}

// Keeps about as many texels as a picture is drawn with. Large cached pictures not drawn for a
// while are let go, ones drawn smaller are decoded again smaller, and ones drawn larger are
// brought back at once. The earliest deadline still ahead ends up in nextRefitCheck_ for IdleFor.
void TextureLoader::RefitPictures() {
  nextRefitCheck_ = kIdleForever;
  if (!refit_ || waitForDecodes_ || workers_.empty() || !renderer_) return;
  const double now = clock_.TimeExact();
  // Records of pictures no longer cached go first, so a picture loaded again under the same path
  // does not inherit old timers.
  for (auto it = kept_.begin(); it != kept_.end();) {
    it = cache_.count(it->first) ? std::next(it) : kept_.erase(it);
  }
  for (auto& [path, t] : cache_) {
    if (refits_.count(path) || static_cast<long>(t->Width()) * t->Height() < kRefitMinPixels) continue;
    // Each record runs two timers: drawnSince, from when the drawn scale last changed noticeably,
    // and seenAt, from when the picture was last found drawn in a new frame. A scale going from
    // 0.50 to 0.505 leaves drawnSince alone, while 0.52 restarts it, as the limit is 0.51.
    auto [k, added] = kept_.try_emplace(path);
    Kept& kept = k->second;
    const float d = t->DrawnScale();
    if (added) kept = {t->DrawnInFrame(), now, d, now};
    // Settled once it grows no more than a little (an animation's largest
    // frame may come a little later).
    if (d < kept.drawn || d > kept.drawn * 1.02f) kept.drawn = d, kept.drawnSince = now;
    if (t->DrawnInFrame() != kept.frame) kept.frame = t->DrawnInFrame(), kept.seenAt = now;
    // Release set the drawn scale to 0, so anything above 0 means a draw was tried since then.
    if (t->Released()) {
      if (d > 0.0f) StartRefit(path, t, d);  // shown again
      continue;
    }
    if (!t->Valid()) continue;
    if (kept.frame < renderer_->FramesDrawn()) {
      // Not in the last frame drawn; an idle screen draws none, and keeps all.
      const double due = kept.seenAt + kReleaseAfterSeconds;
      if (now >= due) {
        t->Release();
        ++released_;
        continue;
      }
      nextRefitCheck_ = std::min(nextRefitCheck_, due);
    }
    // Not drawn since its texels were made, so there is no size to fit it to.
    if (d <= 0.0f) continue;
    const float want = std::min(1.0f, d), scale = t->Scale();
    // The two limits leave a gap, so small changes do not cause decode after decode. Kept at 0.5,
    // a picture drawn at 0.52 is redone at once (limit 0.51), one drawn at 0.45 stays (0.45 * 1.25
    // is above 0.5), and one drawn at 0.39 shrinks once it has settled.
    if (want > scale * 1.02f) {
      StartRefit(path, t, want);  // drawn larger than kept: sharp again at once
    } else if (scale > want * 1.25f) {
      const double due = k->second.drawnSince + kSettleSeconds;
      if (now >= due) {
        StartRefit(path, t, want);
      } else {
        nextRefitCheck_ = std::min(nextRefitCheck_, due);
      }
    }
  }
}

void TextureLoader::StartRefit(const std::string& path, const TexturePtr& t, float scale) {
  auto file = resources_.Locate(path);
  if (!file) return;
  auto r = std::make_shared<Refit>();
  // Held weakly, so a running refit does not count as a user when UnloadUnused looks for pictures
  // nobody holds.
  r->target = t;
  scale = std::min(1.0f, scale);
  // The whole pixels it covers drawn at that scale, as the renderer counts them.
  r->width = std::clamp(static_cast<int>(static_cast<float>(t->Width()) * scale + 0.01f), 1, t->Width());
  // The 0.01 keeps a product that rounding left at 104.999 from becoming 104. The lower bound of 1
  // matters for tiny scales, since Shrink refuses a size of 0.
  r->height = std::clamp(static_cast<int>(static_cast<float>(t->Height()) * scale + 0.01f), 1, t->Height());
  // While a path is listed here RefitPictures passes over it, so a picture has one refit at a
  // time.
  refits_[path] = r;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({nullptr, nullptr, *file, r});
  }
  wake_.notify_one();
}

// Puts finished refits into the textures being shown. At least one ready upload is done in each
// call; past the budget the rest wait for the next Pump.
void TextureLoader::FinishRefits() {
  using SteadyClock = std::chrono::steady_clock;
  const auto started = SteadyClock::now();
  bool uploadedOne = false;
  for (auto it = refits_.begin(); it != refits_.end();) {
    SDL_Surface* s = nullptr;
    std::string error;
    {
      std::lock_guard lock(mutex_);
      if (!it->second->decoded) {
        ++it;
        continue;
      }
      if (uploadedOne && std::chrono::duration<double>(SteadyClock::now() - started).count() >= kUploadBudgetSeconds)
        return;
      // Takes ownership out of the entry, so the destructor cannot free the surface a second time.
      s = std::exchange(it->second->surface, nullptr);
      error = it->second->error;
    }
    TexturePtr target = it->second->target.lock();
    auto cached = cache_.find(it->first);
    // The picture may have been unloaded, or another texture cached under its path, while the job
    // ran. The result is then thrown away.
    if (s && target && cached != cache_.end() && cached->second == target) {
      if (TexturePtr t = Upload(s, it->first)) {
        // Adopt copies the sizes too, so the new texture must first be given the picture's own. A
        // picture 1000 wide kept at 500 texels then still reports a Width of 1000, with a Scale of
        // 0.5, and layouts do not move.
        t->SetPictureSize(target->Width(), target->Height());
        target->Adopt(*t);
        // Fresh texels start with fresh timers, matching the drawn scale that Adopt reset.
        kept_.erase(it->first);
        ++refitted_;
      } else {
        log_.Error("pictures: cannot upload " + it->first + ": " + SDL_GetError());
      }
      uploadedOne = true;
    } else if (!s && !error.empty()) {
      log_.Error("pictures: " + error);
    }
    if (s) SDL_FreeSurface(s);
    it = refits_.erase(it);
  }
}

// Turns decoded prefetches into textures ahead of their Load. They stay in the prefetch entry and
// reach the cache only when Load asks for them.
void TextureLoader::UploadPrefetched() {
  if (!renderer_) return;
  using SteadyClock = std::chrono::steady_clock;
  const auto started = SteadyClock::now();
  bool uploadedOne = false;
  for (auto& [path, p] : prefetched_) {
    SDL_Surface* s = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!p->decoded || !p->surface) continue;
      if (uploadedOne && !waitForDecodes_ &&
          std::chrono::duration<double>(SteadyClock::now() - started).count() >= kUploadBudgetSeconds) {
        return;
      }
      s = std::exchange(p->surface, nullptr);
    }
    p->texture = Upload(s, path);
    if (!p->texture) p->error = "cannot upload " + path + ": " + SDL_GetError();
    SDL_FreeSurface(s);
    uploadedOne = true;
  }
}

// Goes back to false once Load has taken the entry or OnScreenLoaded has dropped it.
bool TextureLoader::PrefetchReady(const std::string& path) const {
  auto it = prefetched_.find(path);
  return it != prefetched_.end() && it->second->texture != nullptr;
}

void TextureLoader::Complete(bool evenThisFrame) {
  using SteadyClock = std::chrono::steady_clock;
  const auto started = SteadyClock::now();
  const uint64_t frame = clock_.Frame();
  // Fixed-step runs take every decoded picture in its frame; otherwise the
  // uploads of a frame stop at the budget and the rest follow next frame.
  const bool all = evenThisFrame || waitForDecodes_;
  // Finished fetches are moved out under the lock and handled without it. A callback may call
  // Fetch, which locks the same mutex and adds to inFlight_; holding the lock here would deadlock.
  std::vector<FetchHandle> ready;
  {
    std::lock_guard lock(mutex_);
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
      // Never in the frame the fetch began.
      if ((*it)->decoded_ && (evenThisFrame || (*it)->frame_ < frame)) {
        ready.push_back(*it);
        it = inFlight_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (size_t i = 0; i < ready.size(); ++i) {
    auto& f = ready[i];
    // The first picture is exempt, so every call makes progress even if one upload overruns the
    // budget. Failed fetches have no surface and cost nothing, so they are not put off.
    if (!all && i > 0 && f->surface_ &&
        std::chrono::duration<double>(SteadyClock::now() - started).count() >= kUploadBudgetSeconds) {
      std::lock_guard lock(mutex_);
      // Put back at the front in their old order, ahead of anything the callbacks have just
      // fetched.
      inFlight_.insert(inFlight_.begin(), ready.begin() + static_cast<std::ptrdiff_t>(i), ready.end());
      break;
    }
    if (f->surface_) {
      f->texture_ = Upload(f->surface_, f->url_);
      SDL_FreeSurface(f->surface_);
      f->surface_ = nullptr;
      if (!f->texture_) f->error_ = "Cannot upload " + f->url_ + ": " + SDL_GetError();
    }
    if (!f->texture_ && f->error_.empty()) f->error_ = "Cannot load " + f->url_;
    f->done_ = true;
    if (f->callback_) {
      // Moved out first, so the callback runs once and what it captured is let go right after the
      // call.
      auto cb = std::move(f->callback_);
      cb(*f);
    }
  }
}

// Blocks until every fetch in flight is decoded, then completes them all, including those begun in
// this frame. Fetches that the callbacks start are left for a later Pump.
void TextureLoader::FinishAll() {
  if (workers_.empty()) {
    std::deque<Job> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) DecodeJob(job);
  }
  {
    std::unique_lock lock(mutex_);
    decoded_.wait(lock, [&] {
      return std::all_of(inFlight_.begin(), inFlight_.end(), [](const FetchHandle& f) { return f->decoded_; });
    });
  }
  Complete(true);
}

void TextureLoader::Prefetch(const std::string& path) { Prefetch(std::vector<std::string>{path}); }

void TextureLoader::Prefetch(const std::vector<std::string>& paths) {
  // Without workers a prefetch would only move the decode, not overlap it;
  // the browser's decoder overlaps it.
#ifdef __EMSCRIPTEN__
  const bool browser = workers_.empty();
#else
  const bool browser = false;
#endif
  if (workers_.empty() && !browser) return;
  std::vector<std::pair<uintmax_t, Job>> queued;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    if (auto it = prefetched_.find(path); it != prefetched_.end()) {
      it->second->screensLoaded = 0;  // asked for again: kept as long as if new
      continue;
    }
    if (auto it = cache_.find(path); it != cache_.end() && it->second->Valid()) {
      // Held for the screen that names it, which may come after the one that
      // shows it now: a screen change does not drop it in between.
      auto p = std::make_shared<Prefetched>();
      p->decoded = true;
      p->texture = it->second;
      p->frame = clock_.Frame();
      prefetched_[path] = std::move(p);
      continue;
    }
    auto file = resources_.Locate(path);
    if (!file) continue;  // Load reports it
    auto p = std::make_shared<Prefetched>();
    p->frame = clock_.Frame();
    prefetched_[path] = p;
    if (browser) {
      p->browser = true;
      p->file = *file;
#ifdef __EMSCRIPTEN__
      web::StartDecode(p->file.string());
#endif
      continue;
    }
    // The job shares the entry, so the worker still has a place to store its result if the entry
    // leaves prefetched_ first.
    queued.push_back({DecodeCost(*file), Job{nullptr, p, *file}});
  }
  // The costliest decodes start first; one left to the end would run on alone while the other
  // workers sat idle. Equal costs keep the order asked for.
  std::stable_sort(queued.begin(), queued.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  {
    std::lock_guard lock(mutex_);
    for (auto& q : queued) jobs_.push_back(std::move(q.second));
  }
  wake_.notify_all();
}

// A rough measure used only for sorting: the pixel count of a PNG, otherwise the file's size in
// bytes, or 0 if that cannot be read.
uintmax_t TextureLoader::DecodeCost(const std::filesystem::path& file) {
  // The signature, then the IHDR chunk: length, type, width and height (big-endian).
  unsigned char head[24] = {};
  std::ifstream in(file, std::ios::binary);
  if (in.read(reinterpret_cast<char*>(head), sizeof head)) {
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, kPng, sizeof kPng) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
      auto be32 = [&](int at) {
        return (uintmax_t{head[at]} << 24) | (uintmax_t{head[at + 1]} << 16) | (uintmax_t{head[at + 2]} << 8) |
               uintmax_t{head[at + 3]};
      };
      // Bytes 00 00 04 00 and 00 00 03 00 read as 1024 and 768, a cost of 786432.
      return be32(16) * be32(20);
    }
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// A count of 0, as when the number is unknown, gives 1 worker, and 16 processors give 4.
int TextureLoader::WorkersFor(int processors) { return std::clamp(processors, 1, 4); }

// The surface stays the caller's to free. Failures are left in SDL's error text, also when there
// is no renderer, because the callers report SDL_GetError.
TexturePtr TextureLoader::Upload(SDL_Surface* s, const std::string& name) {
  if (!renderer_) {
    SDL_SetError("no renderer yet");
    return nullptr;
  }
  return renderer_->CreateTexture(s, name);
}

// Prefetches nobody loaded are dropped at the second screen after they were asked for. One made in
// frame 10 is not counted for a screen loaded in frame 10, has a count of 1 after the next screen,
// and goes at the one after that.
void TextureLoader::OnScreenLoaded(const std::string&) {
  UnloadUnused();
  const uint64_t frame = clock_.Frame();
  for (auto it = prefetched_.begin(); it != prefetched_.end();) {
    // Asked for while this screen was made: for this one or a later one.
    if (it->second->frame != frame) ++it->second->screensLoaded;
    std::unique_lock lock(mutex_);
    if (!it->second->decoded || it->second->screensLoaded < 2) {
      ++it;  // still decoding, or maybe for the screen after this one
      continue;
    }
    if (it->second->surface) SDL_FreeSurface(it->second->surface);
    it->second->surface = nullptr;
    it = prefetched_.erase(it);
  }
}

// Looks in the cache, then among pictures still coming, then in the prefetches, and only then on
// disk. The result may be a texture still empty, which FillArrived or a refit fills later. Null
// means the failure was logged; it is not cached, so the next call tries again.
TexturePtr TextureLoader::Load(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end() && (it->second->Valid() || it->second->Released())) {
    // One let go comes back when it is drawn, or now from a prefetch made ready.
    if (auto pre = prefetched_.find(path); pre != prefetched_.end()) {
      if (it->second->Released() && pre->second->texture && pre->second->texture != it->second) {
        it->second->Adopt(*pre->second->texture);
        kept_.erase(path);
      }
      prefetched_.erase(pre);
    }
    return it->second;
  }
  // Repeated loads share the one empty texture, so a single Adopt fills it for all of them.
  if (auto it = coming_.find(path); it != coming_.end()) return it->second.texture;
  SDL_Surface* s = nullptr;
  std::string error;
  if (auto pre = prefetched_.find(path); pre != prefetched_.end()) {
    // Keeps the entry alive after the erase, while its decode is waited for and its surface taken.
    std::shared_ptr<Prefetched> p = pre->second;
    prefetched_.erase(pre);
    if (p->texture) {
      cache_[path] = p->texture;
      return p->texture;
    }
    if (p->browser) {
      TakeBrowserDecode(*p);
#ifdef __EMSCRIPTEN__
      if (!p->decoded && OnlyTheBrowserDecodes(p->file)) {
        // Drawn once the browser has decoded it, a frame or two later.
        auto t = std::make_shared<Texture>(nullptr, 0, 0, path);
        coming_[path] = {t, p->file};
        return t;
      }
#endif
      if (!p->surface) {
        // Still decoding (or the browser cannot): decoded here, as without a prefetch.
        if (!p->decoded) abandoned_.push_back(p->file);
        ++heldLoads_;
        s = Decode(p->file, error);
      }
    } else {
      std::unique_lock lock(mutex_);
      // Counts loads that found no finished decode and so held up the caller.
      if (!p->decoded) ++heldLoads_;
      decoded_.wait(lock, [&] { return p->decoded; });
    }
    if (!s) {
      s = std::exchange(p->surface, nullptr);
      if (error.empty()) error = p->error;
    }
  } else {
    auto file = resources_.Locate(path);
    if (!file) {
      // The file is not here yet but is expected, so the caller gets an empty texture now instead
      // of an error.
      if (auto coming = resources_.Coming(path)) {
        auto t = std::make_shared<Texture>(nullptr, 0, 0, path);
        coming_[path] = {t, *coming};
        return t;
      }
      log_.Error("pictures: no picture \"" + path + "\"");
      return nullptr;
    }
#ifdef __EMSCRIPTEN__
    // The page decodes the first screen's pictures as their bundle arrives,
    // before the program is even here.
    if (web::DecodeState(file->string()) == 1) s = web::TakeDecoded(file->string());
    if (!s && OnlyTheBrowserDecodes(*file)) {
      // Drawn once the browser has decoded it, a frame or two later.
      auto t = std::make_shared<Texture>(nullptr, 0, 0, path);
      coming_[path] = {t, *file};
      return t;
    }
    if (!s) {
      ++heldLoads_;
      s = Decode(*file, error);
    }
#else
    ++heldLoads_;
    s = Decode(*file, error);
#endif
  }
  if (!s) {
    log_.Error("pictures: " + error);
    return nullptr;
  }
  TexturePtr t = Upload(s, path);
  SDL_FreeSurface(s);
  if (t) cache_[path] = t;
  return t;
}

// A use count of 1 means only the cache holds the texture. A prefetch entry counts as a holder, so
// a picture named for a coming screen survives. Returns how many were freed.
size_t TextureLoader::UnloadUnused() {
  size_t n = 0;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.use_count() == 1) {
      it->second->Destroy();
      it = cache_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

}  // namespace engine
