// Text feeds: viewers told of each new text, removal while being told, the bounded text and
// the feed's identity answers.
#include "services/SingleInstanceFactory.h"
#include "services/TextFeed.h"

#include "TestDispatchables.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceGuids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmor {
namespace {

using test::CallAsPlugin;

// Accepts just the viewer notification, checks its fixed arguments and keeps the text. The
// expected feed name is written in, so it suits only a feed whose id is "VID_Info".
class Viewer final : public Dispatchable {
public:
    std::vector<std::u16string> texts;
    std::function<void()> onNotify;
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *, void **args, int32_t count) override {
        VelmorGuid id{};
        int32_t message = 0, parameter = 0;
        const char *feed = nullptr;
        const char16_t *text = nullptr;
        // The || chain stops at the first failure, so another code or fewer than five arguments
        // returns 0 with nothing recorded.
        if (code != VELMOR_VIEWER_NOTIFY || !DispatchArg(args, count, 0, id) ||
            !DispatchArg(args, count, 1, message) || !DispatchArg(args, count, 2, parameter) ||
            !DispatchArg(args, count, 3, feed) || !DispatchArg(args, count, 4, text))
            return 0;
        EXPECT_TRUE(id == VELMOR_GUID_FEED_VIEWER_NOTIFY);
        EXPECT_EQ(message, 1000);
        EXPECT_EQ(parameter, 100);
        EXPECT_STREQ(feed, "VID_Info");
        // Stores a copy, so later changes to the feed's text cannot alter what was recorded.
        texts.emplace_back(text);
        // Called after the text is stored, so a viewer that removes itself here still counts the
        // text it was just told.
        if (onNotify)
            onNotify();
        return 1;
    }
};

TEST(TextFeed, ViewersFollowTheTextAndMayLeaveWhileTold) {
    TextFeed feed("VID_Info", "Video Info Text");
    Viewer a, b, c;
    // The order matters: a is told before c, so a can remove c before its turn comes.
    for (Viewer *v : {&a, &b, &c}) {
        int32_t added = 0;
        EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_ADD_VIEWER, &added, (Dispatchable *)v), 1);
        EXPECT_EQ(added, 1);
    }
    // Starts at 1 so that the 0 below must come from the call: a viewer already listed is not
    // added again.
    int32_t again = 1;
    EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_ADD_VIEWER, &again, (Dispatchable *)&a), 1);
    EXPECT_EQ(again, 0);

    // a removes itself and c; b is still told, c is not.
    a.onNotify = [&] {
        // Runs while the feed is going through its viewers. Both removals must succeed, which
        // holds only once, so a second notification to a would fail here.
        EXPECT_TRUE(feed.RemoveViewer(&a));
        EXPECT_TRUE(feed.RemoveViewer(&c));
    };
    feed.SetText(u"320 kbps");
    EXPECT_EQ(a.texts.size(), 1u);
    EXPECT_EQ(b.texts, std::vector<std::u16string>{u"320 kbps"});
    EXPECT_TRUE(c.texts.empty());

    // A null text is stored as an empty one and still announced. The count for a stays at 1
    // because it has left.
    feed.SetText(nullptr);
    EXPECT_EQ(b.texts.back(), u"");
    EXPECT_EQ(a.texts.size(), 1u);

    // Longer than the limit, so the text read back must be cut to exactly kMaxText characters.
    const std::u16string longText(5000, u'z');
    feed.SetText(longText.c_str());
    const char16_t *current = nullptr;
    EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_TEXT, &current), 1);
    EXPECT_EQ(std::u16string(current).size(), TextFeed::kMaxText);
}

TEST(TextFeed, AnswersIdentityAndItsFactoryIsATextFeed) {
    TextFeed feed("PE_Info", "Playlist Info Text");
    struct Case {
        const char *id;
        int32_t expected;
    };
    // Ids match whole and without regard to case: "pe_info" matches, the shorter "PE_Inf" does
    // not, and null answers 0 instead of being refused.
    constexpr Case kCases[] = {
        {"PE_Info", 1}, {"pe_info", 1}, {"PE_Inf", 0}, {"VID_Info", 0}, {nullptr, 0}};
    for (const Case &c : kCases) {
        int32_t has = -1;
        EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_HAS_ID, &has, c.id), 1);
        EXPECT_EQ(has, c.expected) << (c.id ? c.id : "null");
    }
    const char *description = nullptr;
    EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_DESCRIPTION, &description), 1);
    EXPECT_STREQ(description, "Playlist Info Text");
    Dispatchable *self = nullptr;
    EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_QUERY, &self, VELMOR_GUID_FEED_VIEWER_NOTIFY), 1);
    EXPECT_EQ(self, &feed);
    // An unknown interface is still a handled call; null replaces the feed pointer left in self by
    // the query before.
    EXPECT_EQ(CallAsPlugin(feed, VELMOR_FEED_QUERY, &self, VELMOR_GUID_APPLICATION), 1);
    EXPECT_EQ(self, nullptr);

    // The factory hands out this very feed instead of creating one, so the feed is declared first
    // and is destroyed after it.
    SingleInstanceFactory factory("Playlist Text Feed", VELMOR_GUID_PLAYLIST_TEXT_FEED, feed,
                                  VELMOR_TYPE_TEXT_FEED);
    uint32_t type = 0;
    EXPECT_EQ(CallAsPlugin(factory, VELMOR_FACTORY_TYPE, &type), 1);
    EXPECT_EQ(type, VELMOR_TYPE_TEXT_FEED);
    Dispatchable *iface = nullptr;
    EXPECT_EQ(CallAsPlugin(factory, VELMOR_FACTORY_GET_INTERFACE, &iface, int32_t{1}), 1);
    EXPECT_EQ(iface, &feed);
}

} // namespace
} // namespace velmor
