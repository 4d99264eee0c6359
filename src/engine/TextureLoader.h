// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Texture.h"
#include "engine/World.h"

struct SDL_Surface;

namespace engine {

class Log;
class Renderer;
class Resources;
class Clock;

// One picture fetched by URL. Done() turns true on the main thread in a later
// frame than the fetch started; then either Ok() with Texture(), or Error().
class PictureFetch {
 public:
  const std::string& Url() const { return url_; }
  bool Done() const { return done_; }
  bool Ok() const { return done_ && texture_ != nullptr; }
  const std::string& Error() const { return error_; }
  const TexturePtr& Texture() const { return texture_; }
  // Drops the callback (its owner is going away); the fetch still finishes.
  void Cancel() { callback_ = nullptr; }

 private:
  friend class TextureLoader;
  std::string url_;
  bool done_ = false;
  TexturePtr texture_;
  std::string error_;
  std::function<void(PictureFetch&)> callback_;
  uint64_t frame_ = 0;
  SDL_Surface* surface_ = nullptr;  // decoded, waiting for the main thread
  bool decoded_ = false;
};

using FetchHandle = std::shared_ptr<PictureFetch>;

// Pictures: packaged ones by resource path (cached and shared), and files of
// the packaged data folder by URL (decoded on worker threads, each fetch
// owning its own texture). With no workers (the browser) fetched pictures
// decode between frames, a bounded time each frame.
class TextureLoader : public System {
 public:
  // The renderer may come later (SetRenderer): pictures decode before the
  // window exists, and are made textures only once it does.
  TextureLoader(Renderer* renderer, Resources& resources, Log& log, Clock& clock, int workers = 4);
  ~TextureLoader() override;
  void SetRenderer(Renderer& renderer) { renderer_ = &renderer; }

  // The URL of a file of a folder: the two joined by "/", "file://" in front
  // unless the result already has "://", every blank written as "%20" and
  // nothing else escaped.
  static std::string FolderUrl(const std::string& folder, const std::string& file);
  // The local file a "file://" URL names ("%20" read back as a blank).
  static std::optional<std::filesystem::path> UrlToPath(const std::string& url, std::string* error);

  // Starts fetching; the callback (optional) runs on the main thread when done.
  FetchHandle Fetch(const std::string& url, std::function<void(PictureFetch&)> callback = {});
  size_t Pending() const;

  // A packaged picture by resource path; shared and cached. Decoded now,
  // unless a prefetch has it (made ready between frames, or still decoding:
  // then it waits for that). In the browser a picture still on its way comes
  // back empty (not Valid) and fills in when it arrives.
  TexturePtr Load(const std::string& path);
  // Loads that held up their frame: decoded there, or waited for a prefetch
  // still decoding. A screen whose pictures were asked for in time adds none.
  size_t HeldLoads() const { return heldLoads_; }
  // Pictures asked for that are still on their way.
  size_t Coming() const { return coming_.size(); }
  // Starts decoding a packaged picture on the decoder threads, for a Load
  // soon after (a screen being built names its pictures first, a screen
  // names the next one's while it shows). Decoded ones become textures
  // between frames, a bounded time each frame. Prefetches nobody loaded are
  // dropped at the second screen load after they were asked for: the next
  // screen but one (an interlude's) may be what they are for.
  void Prefetch(const std::string& path);
  // The same for several, the largest pictures first: the longest decode
  // starts at once instead of holding up the screen at the end.
  void Prefetch(const std::vector<std::string>& paths);
  // What a picture costs to decode, for the order above: its pixels as its
  // PNG header gives them (a small file can hold a large, plain picture),
  // else its size in bytes; 0 when it cannot be read.
  static uintmax_t DecodeCost(const std::filesystem::path& file);
  // Decoder threads for the processors this process may run on (at most 4):
  // the first screen's pictures decode after the window is made, while the
  // main thread mostly waits for them, so every processor helps.
  static int WorkersFor(int processors);
  // Releases cached pictures nobody else holds; returns how many.
  size_t UnloadUnused();
  size_t CachedCount() const { return cache_.size(); }
  // A prefetch of this picture waits for its Load.
  bool Prefetching(const std::string& path) const { return prefetched_.count(path) > 0; }
  size_t PrefetchedCount() const { return prefetched_.size(); }
  // A prefetch of this picture is a texture already: its Load costs nothing.
  bool PrefetchReady(const std::string& path) const;

  // Finishes decoded fetches (uploads, callbacks). Runs before each frame.
  void PreUpdate() override { Pump(); }
  // A new screen: pictures no screen holds any more are released.
  void OnScreenLoaded(const std::string&) override;
  // Fetches in flight finish on a later frame; a picture kept at its drawn
  // size may be due to change.
  double IdleFor() const override;
  void Pump();
  // With this on, each frame waits for the decodes of fetches and prefetches
  // started in earlier frames, so fixed-step runs see pictures arrive on a
  // fixed frame.
  void SetWaitForDecodes(bool on) { waitForDecodes_ = on; }
  // Blocks until every fetch has finished (tests, the benchmark).
  void FinishAll();
  // Without workers and waiting for decodes: the file of a fetch of an
  // earlier frame is still on its way, so the frame should not be stepped yet.
  bool Stalled();
  // In the browser, prefetched pictures are decoded by the page off its
  // thread: true while one is. The first screen is built once none is.
  bool BrowserDecoding() { return PollBrowserDecodes(); }

  // Packaged pictures kept at the size they are drawn (with workers only):
  // one drawn smaller than it is, and no larger for kSettleSeconds, is
  // decoded again at that size; one drawn larger than it is kept is decoded
  // again at once, up to its own size (the window grew); one not drawn
  // for kReleaseAfterSeconds while other frames are drawn lets its texels
  // go and is decoded again when it is drawn (a dialog's, on first show). The
  // texels change between frames; holders keep the same texture. Off while
  // waiting for decodes (fixed-step runs draw the pictures as they are).
  void SetRefit(bool on) { refit_ = on; }
  static constexpr double kSettleSeconds = 1.0;
  static constexpr double kReleaseAfterSeconds = 2.0;
  // Pictures smaller than this (in their own texels) are kept as they are.
  static constexpr long kRefitMinPixels = 128 * 128;
  // Pictures decoded again at another size so far, and let go.
  size_t Refitted() const { return refitted_; }
  size_t Released() const { return released_; }
  bool Refitting() const { return !refits_.empty(); }
  // A picture made smaller (never larger): the texels the renderer would
  // pick drawing it at that size. The caller frees both surfaces.
  static SDL_Surface* Shrink(SDL_Surface* s, int width, int height);

  // Decoding time spent per frame without workers (at least one picture a frame).
  static constexpr double kDecodeBudgetSeconds = 0.006;
  // Time spent per frame making prefetched pictures textures (at least one a frame).
  static constexpr double kUploadBudgetSeconds = 0.004;

 private:
  struct Prefetched {
    SDL_Surface* surface = nullptr;
    std::string error;
    bool decoded = false;
    TexturePtr texture;     // made from the surface between frames (main thread)
    int screensLoaded = 0;  // screen loads since it was asked for (main thread)
    uint64_t frame = 0;     // asked for in this frame
    // Decoded by the browser (no workers in the page): its file, polled
    // from the main thread.
    bool browser = false;
    std::filesystem::path file;
  };
  // Takes the browser's pictures that are decoded; true while any is still decoding.
  bool PollBrowserDecodes();
  void TakeBrowserDecode(Prefetched& p);
  std::vector<std::filesystem::path> abandoned_;  // browser decodes loaded without waiting for them
  // Makes decoded prefetches textures, within the frame's budget.
  void UploadPrefetched();
  // A cached picture being decoded again at another size.
  struct Refit {
    std::weak_ptr<Texture> target;
    int width = 0, height = 0;  // texels to keep
    SDL_Surface* surface = nullptr;
    std::string error;
    bool decoded = false;
  };
  // What the loader knows of a cached picture's drawn size (main thread).
  struct Kept {
    uint64_t frame = 0;       // the frame it was last drawn in, when last looked at
    double seenAt = 0.0;      // made, or last seen drawn
    float drawn = 0.0f;       // its drawn scale when last looked at
    double drawnSince = 0.0;  // the drawn scale has been that since
  };
  void RefitPictures();
  void FinishRefits();
  void StartRefit(const std::string& path, const TexturePtr& t, float scale);
  struct Job {
    FetchHandle fetch;  // or
    std::shared_ptr<Prefetched> prefetch;
    std::filesystem::path file;
    std::shared_ptr<Refit> refit = nullptr;  // or
  };
  void Worker();
  void DecodeJob(Job& job);
  void Store(Job& job, SDL_Surface* s, const std::string& error);
  // The browser's decoder off the page's thread where there is one (started
  // if need be), else Decode now: false while it is still decoding.
  static bool DecodeOffThread(const std::filesystem::path& file, SDL_Surface*& s, std::string& error);
  // Without workers: its file has arrived and is not still being decoded.
  bool Ready(Job& job);
  // Without workers: decodes the fetches whose files are there.
  void DecodeBetweenFrames();
  // Without workers: true once the job's file can be read (or has failed to arrive).
  bool Arrived(Job& job);
  void Complete(bool evenThisFrame);
  // Fills in the pictures that have arrived since they were asked for.
  void FillArrived();
  bool Allowed(const std::filesystem::path& file) const;

  TexturePtr Upload(SDL_Surface* s, const std::string& name);

  Renderer* renderer_;
  Resources& resources_;
  Log& log_;
  Clock& clock_;
  bool waitForDecodes_ = false;
  bool refit_ = true;
  std::map<std::string, Kept> kept_;                      // main thread only
  std::map<std::string, std::shared_ptr<Refit>> refits_;  // main thread only
  double nextRefitCheck_ = kIdleForever;                  // clock time
  size_t refitted_ = 0;
  size_t released_ = 0;
  size_t heldLoads_ = 0;
  std::map<std::string, TexturePtr> cache_;
  struct ComingPicture {
    TexturePtr texture;  // empty until it arrives
    std::filesystem::path file;
  };
  std::map<std::string, ComingPicture> coming_;
  std::vector<FetchHandle> inFlight_;                              // main thread only
  std::map<std::string, std::shared_ptr<Prefetched>> prefetched_;  // main thread only

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable decoded_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
