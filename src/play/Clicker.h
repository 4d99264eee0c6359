// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

class IRVScene;

// The app-wide scene event hub: a live scene announces completion and mascot
// states here, the puzzle screen listens. Handlers are identified by their
// receiver and method name, so removing one that names the same pair as an
// added one removes exactly that one.
class Clicker {
 public:
  using OnSceneIsCompleted = std::function<void(IRVScene*)>;
  using OnStatus = std::function<void(const std::string&)>;

  template <class Fn>
  class Event {
   public:
    void Add(const void* receiver, std::string method, Fn fn) {
      handlers_.push_back({receiver, std::move(method), std::move(fn)});
    }
    // Removes the most recently added handler with this receiver and method.
    void Remove(const void* receiver, const std::string& method) {
      for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
        if (it->receiver == receiver && it->method == method) {
          handlers_.erase(std::next(it).base());
          return;
        }
      }
    }
    template <class... Args>
    void Raise(Args&&... args) const {
      // A handler may subscribe or unsubscribe while the event runs.
      const auto snapshot = handlers_;
      for (const auto& h : snapshot) h.fn(args...);
    }
    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }
    void Clear() { handlers_.clear(); }

   private:
    struct Entry {
      const void* receiver;
      std::string method;
      Fn fn;
    };
    std::vector<Entry> handlers_;
  };

  static Clicker& Instance();
  // Drops every subscriber, as at a process start.
  static void ResetClassState() {
    Instance().onCall.Clear();
    Instance().onStatus.Clear();
  }

  Event<OnSceneIsCompleted> onCall;
  Event<OnStatus> onStatus;

  void RaiseSceneCompleted(IRVScene* scene) const { onCall.Raise(scene); }
  void RaiseStatus(const std::string& status) const { onStatus.Raise(status); }

 private:
  Clicker() = default;
};
