#include "runtime/Signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

TEST(SignalTest, publishesToConnectedSlotsUntilTheirConnectionEnds) {
    Signal<std::string, int> signal;
    std::vector<std::string> got;
    Connection first = signal.connect(
        [&](const std::string& s, int n) { got.push_back("first " + s + std::to_string(n)); });
    {
        Connection second =
            signal.connect([&](const std::string& s, int) { got.push_back("second " + s); });
        signal.publish("a", 1);
    }
    signal.publish("b", 2);
    first.disconnect();
    signal.publish("c", 3);
    EXPECT_EQ(got, (std::vector<std::string>{"first a1", "second a", "first b2"}));
}

TEST(SignalTest, aSlotDisconnectedWhilePublishingIsNotCalledAfterwards) {
    Signal<> signal;
    std::vector<std::string> got;
    std::optional<Connection> second;
    Connection first = signal.connect([&] {
        got.push_back("first");
        second.reset();
    });
    second = signal.connect([&] { got.push_back("second"); });
    signal.publish();
    signal.publish();
    EXPECT_EQ(got, (std::vector<std::string>{"first", "first"}));
}

TEST(SignalTest, aConnectionMayOutliveItsSignal) {
    auto signal = std::make_unique<Signal<>>();
    Connection connection = signal->connect([] {});
    signal.reset();
    connection.disconnect();
}

TEST(SignalTest, aMovedConnectionKeepsTheSlot) {
    Signal<> signal;
    int calls = 0;
    Connection moved;
    {
        Connection original = signal.connect([&] { ++calls; });
        moved = std::move(original);
    }
    signal.publish();
    EXPECT_EQ(calls, 1);
}
