// Process-wide holder of one instance of T. The instance is created and
// released explicitly by its owner's life cycle; access before creation
// throws, and so does a second creation.
//
// getInstance takes no lock: the polling commands reach their board objects
// through it on every call, beside configuration calls. It reads the
// published address, which the holder's lock keeps in step with the holder.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace uni {

template <class T>
class Singleton {
 public:
  // The instance; throws std::runtime_error "Singleton not instantiated".
  static T& getInstance() {
    T* instance = published().load(std::memory_order_acquire);
    if (!instance) throw std::runtime_error("Singleton not instantiated");
    return *instance;
  }

  // A shared reference that keeps the instance alive across a concurrent
  // release; throws like getInstance.
  static std::shared_ptr<T> getShared() {
    std::lock_guard lock(mutex());
    if (!holder()) throw std::runtime_error("Singleton not instantiated");
    return holder();
  }

  static bool exists() {
    std::lock_guard lock(mutex());
    return static_cast<bool>(holder());
  }

  // Creates the instance; throws std::runtime_error
  // "CreateInstance called more than once." when one exists.
  template <class... Args>
  static T& createInstance(Args&&... args) {
    std::lock_guard lock(mutex());
    if (holder()) throw std::runtime_error("CreateInstance called more than once.");
    holder() = std::make_shared<T>(std::forward<Args>(args)...);
    published().store(holder().get(), std::memory_order_release);
    return *holder();
  }

  // The instance, created first when there is none.
  template <class... Args>
  static T& getOrCreateInstance(Args&&... args) {
    std::lock_guard lock(mutex());
    if (!holder()) {
      holder() = std::make_shared<T>(std::forward<Args>(args)...);
      published().store(holder().get(), std::memory_order_release);
    }
    return *holder();
  }

  // Drops the holder's reference; the instance goes when the last shared
  // reference does. The destructor runs outside the holder's lock.
  static void releaseInstance() {
    std::shared_ptr<T> released;
    {
      std::lock_guard lock(mutex());
      published().store(nullptr, std::memory_order_release);
      released = std::move(holder());
    }
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;  // guards holder()
    return m;
  }
  static std::shared_ptr<T>& holder() {
    static std::shared_ptr<T> instance;
    return instance;
  }
  // The holder's instance, written under the holder's lock.
  static std::atomic<T*>& published() {
    static std::atomic<T*> instance{nullptr};
    return instance;
  }
};

}  // namespace uni
