// Linked into every test program of the station: each test begins with the station's state as
// the program starts with it, whatever the tests before it in the same process left behind.
#include <gtest/gtest.h>

#include "station/main/state.h"

namespace {

class FreshStationState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { station::ResetStationState(); }
};

[[maybe_unused]] const bool kListening =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FreshStationState), true);

}  // namespace
