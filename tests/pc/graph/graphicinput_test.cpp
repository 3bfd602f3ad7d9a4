#include "common/textscreen/graphicinput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/modules.h"

namespace textscreen {
namespace {

class GraphicInput : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Options o;
    pc::ResetMachineForTest();
    pc::InitBios(o);
    pc::InitRuntime(o);
    pc::InitGraphics(o);
    int driver = pc::RegisterBGIdriver(pc::BuiltinVgaDriver());
    int mode = pc::VGAHi;
    pc::InitGraph(driver, mode, "");
    ASSERT_EQ(pc::GraphResult(), pc::grOk);
    pc::SetColor(15);
  }
  void TearDown() override { pc::ShutdownGraphics(); }
  static void Keys(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& keys) {
    for (const auto& [ch, scan] : keys) pc::PushKey(ch, scan);
  }
  static int LitIn(int x1, int x2, int y1, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += pc::GetPixel(x, y) != 0;
    }
    return n;
  }
};

TEST_F(GraphicInput, TypedTextWithBackspaceAndExtendedKeys) {
  // "AB", Backspace, Left (0 then "K"), "Z", Enter.
  Keys({{'A', 30}, {'B', 48}, {8, 14}, {0, 75}, {'Z', 44}, {13, 28}});
  EXPECT_EQ(GraphicInputLine(10, 20, "CALL: "), "AKZ");
  // The prompt and the text stay on the screen; the deleted "B" cell was cleared.
  EXPECT_GT(LitIn(10, 10 + 8 * 6 - 1, 20, 27), 20);
  EXPECT_GT(LitIn(10 + 8 * 8, 10 + 8 * 9 - 1, 20, 27), 5);  // "Z"
  EXPECT_EQ(LitIn(10 + 8 * 9, 10 + 8 * 10, 20, 32), 0);
}

TEST_F(GraphicInput, EscGivesEmptyTextAndBackspaceOnEmptyIsIgnored) {
  Keys({{8, 14}, {'Q', 16}, {27, 1}});
  EXPECT_EQ(GraphicInputLine(0, 0, ""), "");
}

}  // namespace
}  // namespace textscreen
