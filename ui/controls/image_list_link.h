#pragma once
// A control's hold on the image list it shows: the list is not owned, a
// change of the list runs the control's handler, and a destroyed list is
// forgotten (the pointer becomes null).
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/image_list.h"

namespace zk::ui {

class ImageListLink {
 public:
  ImageListLink() = default;
  ImageListLink(const ImageListLink&) = delete;
  ImageListLink& operator=(const ImageListLink&) = delete;
  ~ImageListLink() { QObject::disconnect(changed_); }

  ImageList* get() const { return list_.data(); }

  // Follows list (none for nullptr) and calls onChanged, in receiver's
  // context, on every change of it. False when list is already the one held.
  bool set(ImageList* list, QObject* receiver, std::function<void()> onChanged) {
    if (list_.data() == list) return false;
    QObject::disconnect(changed_);
    list_ = list;
    if (list) changed_ = QObject::connect(list, &ImageList::changed, receiver, std::move(onChanged));
    return true;
  }

  // The image at index, or nullptr when there is no list or no such image.
  const QImage* image(int index) const {
    if (!list_ || index < 0 || index >= list_->count()) return nullptr;
    return &list_->image(index);
  }

 private:
  QPointer<ImageList> list_;
  QMetaObject::Connection changed_;
};

}  // namespace zk::ui
