#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A component belongs to its owner, which destroys the components it owns,
// last created first, when it is destroyed itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner) : owner_(owner) {}
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(std::size_t index) const { return components_.at(index).get(); }
  TComponent* FindComponent(const std::string& name) const;

  // While loading from a resource, property changes that would act on the
  // outside world (starting a timer, say) are held back until Loaded().
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  virtual void Loaded() { loading_ = false; }

  // Takes ownership of a component created with this one as its owner.
  void InsertComponent(std::unique_ptr<TComponent> component);

 protected:
  // Destroys the owned components now, last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::int32_t tag_ = 0;
  bool loading_ = false;
  std::vector<std::unique_ptr<TComponent>> components_;
};

// Creates a component owned by `owner` and returns a non-owning pointer to it.
template <class T, class... Args>
T* MakeComponent(TComponent* owner, Args&&... args) {
  auto component = std::make_unique<T>(owner, std::forward<Args>(args)...);
  T* raw = component.get();
  owner->InsertComponent(std::move(component));
  return raw;
}

}  // namespace platform
