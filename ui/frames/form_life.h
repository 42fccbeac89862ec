#pragma once
// The defined start and end of every form and view. A C++ constructor cannot
// reach the derived class, so forms are made by makeForm<T>(), which
// constructs and then runs Init(); they end through shutdown(), which runs
// CleanUp() once while every member still exists and then deletes the form.
#include <concepts>
#include <memory>
#include <utility>

namespace zk::ui {

class TFormLife {
 public:
  virtual ~TFormLife() = default;
  TFormLife() = default;
  TFormLife(const TFormLife&) = delete;
  TFormLife& operator=(const TFormLife&) = delete;

  // The form's own start, after every member and child exists.
  virtual void Init() {}
  // The form's own end, before any member goes.
  virtual void CleanUp() {}

  // Runs CleanUp the first time only.
  void RunCleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    CleanUp();
  }
  bool CleanedUp() const { return cleanedUp_; }

 private:
  bool cleanedUp_ = false;
};

// Constructs a form and runs its Init. When Init throws, the partly started
// form is cleaned up and deleted, and the exception reaches the caller.
template <typename T, typename... Args>
requires std::derived_from<T, TFormLife> T* makeForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  try {
    form->Init();
  } catch (...) {
    static_cast<TFormLife*>(form)->RunCleanUp();
    delete static_cast<TFormLife*>(form);
    throw;
  }
  return form;
}

// Cleans a form up (once) and deletes it; null is allowed.
inline void shutdown(TFormLife* form) {
  if (!form) return;
  form->RunCleanUp();
  delete form;
}

// Owns a form and ends it through shutdown.
struct FormDeleter {
  void operator()(TFormLife* f) const { shutdown(f); }
};
template <typename T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

template <typename T, typename... Args>
FormPtr<T> makeFormPtr(Args&&... args) {
  return FormPtr<T>(makeForm<T>(std::forward<Args>(args)...));
}

}  // namespace zk::ui
