#include "core/thread/component.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

class Counter : public CVsSimpleComponent, public IVsNotify {
  public:
    explicit Counter(int* destroyed) : destroyed_(destroyed) { ExposeInterface<IVsNotify>(this); }
    std::int32_t Notify(std::uint32_t a, std::uint32_t b) override {
        return static_cast<std::int32_t>(a + b);
    }

  protected:
    ~Counter() override { ++*destroyed_; }

  private:
    int* destroyed_;
};

TEST(ComponentTest, QueryInterfaceAnswersItsOwnAndAddsNoReference) {
    int destroyed = 0;
    auto counter = MakeComponent<Counter>(&destroyed);
    EXPECT_EQ(counter->GetRefCount(), 1);

    EXPECT_EQ(QueryInterface<IVsUnknown>(counter.get()), static_cast<IVsUnknown*>(counter.get()));
    IVsNotify* notify = QueryInterface<IVsNotify>(counter.get());
    ASSERT_EQ(notify, static_cast<IVsNotify*>(counter.get()));
    EXPECT_EQ(notify->Notify(2, 3), 5);
    EXPECT_EQ(QueryInterface<IVsThreadComponent>(counter.get()), nullptr);
    EXPECT_EQ(QueryInterface<IVsNotify>(nullptr), nullptr);
    EXPECT_EQ(counter->GetRefCount(), 1);
}

TEST(ComponentTest, LastReleaseDestroysOnce) {
    int destroyed = 0;
    auto* raw = new Counter(&destroyed);
    EXPECT_EQ(raw->AddRef(), 2);
    EXPECT_EQ(raw->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(raw->Release(), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(VsRelease(nullptr), 0);
    EXPECT_EQ(VsAddRef(nullptr), 0);
}

TEST(ComponentTest, PointerOwnsExactlyOneReference) {
    int destroyed = 0;
    {
        auto first = MakeComponent<Counter>(&destroyed);
        ComponentPtr<Counter> copy = first;
        EXPECT_EQ(first->GetRefCount(), 2);
        ComponentPtr<IVsNotify> asInterface = copy;  // converts, adding one more
        EXPECT_EQ(first->GetRefCount(), 3);
        ComponentPtr<Counter> moved = std::move(copy);
        EXPECT_EQ(first->GetRefCount(), 3);
        EXPECT_FALSE(copy);
        moved.reset();
        asInterface = nullptr;
        EXPECT_EQ(first->GetRefCount(), 1);
        auto shared = QueryInterfacePtr<IVsNotify>(first.get());
        EXPECT_EQ(first->GetRefCount(), 2);
        IVsNotify* detached = shared.Detach();
        auto back = ComponentPtr<IVsNotify>::Adopt(detached);
        EXPECT_EQ(first->GetRefCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

// An interface answered on the object's behalf by another, and the later answer winning.
TEST(ComponentTest, InterfaceExposedLastIsAskedFirst) {
    class Stand final : public CVsSimpleComponent {
      public:
        void Expose(const Guid& iid, void* p) { ExposeInterface(iid, p); }
    };
    auto stand = MakeComponent<Stand>();
    int first = 0;
    int second = 0;
    stand->Expose(IVsNotify::kIid, &first);
    stand->Expose(IVsNotify::kIid, &second);
    EXPECT_EQ(stand->QueryInterface(IVsNotify::kIid), &second);
    EXPECT_EQ(GuidToString(IVsThreadComponent::kIid), "{6870DA88-619D-44C3-A987-F8A6980C7ED8}");
    EXPECT_EQ(IVsNotify::kIid, ParseGuid("{0748D919-D117-4e0b-9835-04F37942A5E5}"));
    EXPECT_EQ(IVsUnknown::kIid, ParseGuid("{00000000-0000-0000-C000-000000000046}"));
}

}  // namespace
}  // namespace ringwell
