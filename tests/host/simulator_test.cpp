// The simulator's test hooks on "Driver/API/KorvaSystemSim" as a host sees
// them on a forced simulation of two boards: state queries, 1-Wire device
// commands and acquisition policies, and board behaviour descriptions.
#include "sim_support.h"

namespace korva_host {
namespace {

class SimulatorHooks : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards());
    Start s = start();
    ASSERT_TRUE(started(s));
    ASSERT_EQ(s.boards, -2);
  }
};

struct Query {
  const char* request;
  const char* answerElement;
};

void PrintTo(const Query& q, std::ostream* os) { printCase(os, {q.request}); }

class StateQuery : public SimulatorHooks, public ::testing::WithParamInterface<Query> {};

// Every simulated board carries these register models, so each query
// answers with its own element, written out as XML.
TEST_P(StateQuery, AnswersWithTheModelsElement) {
  TextAnswer answer = getText(kSystemSim, GetParam().request);
  ASSERT_EQ(answer.result, 0) << GetParam().request;
  const std::string open = std::string("<") + GetParam().answerElement;
  EXPECT_EQ(answer.text.rfind(open, 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find(std::string("</") + GetParam().answerElement + ">"), std::string::npos) << answer.text;
}

INSTANTIATE_TEST_SUITE_P(
    Models, StateQuery,
    ::testing::Values(Query{"<boardstate board='0'/>", "BoardState"}, Query{"<boardstate board='1'/>", "BoardState"},
                      Query{"<iircoefficients board='0' channels='1'/>", "IIRCoefficients"},
                      Query{"<fircoefficients board='1' channels='3'/>", "FIRCoefficients"},
                      Query{"<aoampgenparameter board='0' channel='0'/>", "AOAmpGenParameterSim"},
                      Query{"<aoampgenparameter board='0' channel='0' include_lut='yes'/>", "AOAmpGenParameterSim"},
                      Query{"<korvasubconfigregisters board='1' channel='0'/>", "KorvaSubConfigRegisters"},
                      Query{"<cansim board='0' channels='1'/>", "CANSim"}));

// A board without timing updater leaves the text as it was and still
// answers 0.
TEST_F(SimulatorHooks, PtpConfigurationOfABoardWithoutTimingUpdaterIsEmpty) {
  TextAnswer answer = getText(kSystemSim, "<ptp4lconffilecontent board='0'/>");
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text, "");
}

struct RefusedQuery {
  const char* request;
  int result;
};

void PrintTo(const RefusedQuery& q, std::ostream* os) { printCase(os, {q.request}); }

class RefusedStateQuery : public SimulatorHooks, public ::testing::WithParamInterface<RefusedQuery> {};

TEST_P(RefusedStateQuery, AnswersItsCode) {
  EXPECT_EQ(getText(kSystemSim, GetParam().request).result, GetParam().result) << GetParam().request;
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusedStateQuery,
                         ::testing::Values(
                             // The request element's name compares with case.
                             RefusedQuery{"<I2C board='0' address='160' clock='0'/>", ERR_TARGET_UNKNOWN},
                             RefusedQuery{"<BoardState board='0'/>", ERR_TARGET_UNKNOWN},
                             RefusedQuery{"<registers board='0'/>", ERR_TARGET_UNKNOWN},
                             RefusedQuery{"not a request", ERR_INTERNAL_ERROR},
                             // The board must be a whole decimal number.
                             RefusedQuery{"<boardstate/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<boardstate board=''/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<boardstate board='0x1'/>", ERR_INTERNAL_ERROR},
                             // Only the simulated boards have a state.
                             RefusedQuery{"<boardstate board='2'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<boardstate board='-1'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<iircoefficients board='2' channels='1'/>", ERR_INTERNAL_ERROR},
                             // Required attributes.
                             RefusedQuery{"<iircoefficients board='0'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<fircoefficients board='0' channels='0'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<cansim board='0'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<aoampgenparameter board='0'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<korvasubconfigregisters board='0'/>", ERR_INTERNAL_ERROR},
                             // The 8-bit address form with 0 in its low byte names no chip.
                             RefusedQuery{"<i2c board='0' address='256' clock='0'/>", ERR_INTERNAL_ERROR},
                             RefusedQuery{"<i2c board='0' address='160' clock='zz'/>", ERR_INTERNAL_ERROR}));

// The queries reach the simulator only while the driver runs.
TEST_F(SimulatorHooks, StateQueriesAfterTheStopAnswerInternalError) {
  ASSERT_EQ(getText(kSystemSim, "<boardstate board='0'/>").result, 0);
  stop();
  EXPECT_EQ(getText(kSystemSim, "<boardstate board='0'/>").result, ERR_INTERNAL_ERROR);
}

// Only the two command targets take a set, and their last segment compares
// with case.
TEST_F(SimulatorHooks, SetsNeedACommandTarget) {
  EXPECT_EQ(setText(kSystemSim, "SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO"), ERR_PARAM_INVALID);
  EXPECT_EQ(setText("Driver/API/KorvaSystemSim/simbehaviour", "BoardId0/CANFDALL", "<b/>"), ERR_PARAM_INVALID);
  EXPECT_EQ(setText("Driver/API/KorvaSystemSim/1wiredevice", "SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO"),
            ERR_PARAM_INVALID);
}

struct OneWireCase {
  const char* item;
  const char* value;
  int result;
};

void PrintTo(const OneWireCase& c, std::ostream* os) { printCase(os, {c.item, c.value}); }

class OneWireCommand : public SimulatorHooks, public ::testing::WithParamInterface<OneWireCase> {};

TEST_P(OneWireCommand, AnswersItsCode) {
  EXPECT_EQ(setText(kSystemSim1Wire, GetParam().item, GetParam().value), GetParam().result)
      << GetParam().item << " = " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Commands, OneWireCommand,
                         ::testing::Values(
                             // A single piece is an acquisition policy; keys compare without case.
                             OneWireCase{"SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO", 0},
                             OneWireCase{"set_sample_free_policy", "FREE_SAMPLES_AUTO", 0},
                             // A value that names no policy is refused rather than
                             // ignored behind the caller's back.
                             OneWireCase{"SET_OVERFLOW_ERROR_POLICY", "no such value", ERR_PARAM_INVALID},
                             OneWireCase{"SET_NO_SUCH_POLICY", "FREE_SAMPLES_AUTO", ERR_PARAM_INVALID},
                             // "BoardId<n>/AI<m>": both prefixes compare without case.
                             OneWireCase{"Board0/AI0", "DS2431", ERR_PARAM_INVALID},
                             OneWireCase{"BoardId0/CNT0", "DS2431", ERR_PARAM_INVALID},
                             OneWireCase{"BoardId0/AI", "DS2431", ERR_PARAM_INVALID},
                             OneWireCase{"BoardId2/AI0", "DS2431", ERR_BOARD_NO_NOT_VALID},
                             OneWireCase{"BoardId0/AI1000", "DS2431", ERR_AI_CHANNEL_NOT_VALID},
                             OneWireCase{"BoardId1/AI1000", "KAD-BR-V-200-V2", ERR_AI_CHANNEL_NOT_VALID},
                             OneWireCase{"boardid0/ai1000", "DS2431", ERR_AI_CHANNEL_NOT_VALID}));

// Without the simulator the command has nothing to reach.
TEST_F(SimulatorHooks, OneWireCommandAfterTheStopIsAnInternalException) {
  stop();
  EXPECT_EQ(setText(kSystemSim1Wire, "SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO"), ERR_INTERNAL_EXCEPTION);
}

struct BehaviourCase {
  const char* item;
  const char* value;
  int result;
};

void PrintTo(const BehaviourCase& c, std::ostream* os) { printCase(os, {c.item, c.value}); }

class BehaviourCommand : public SimulatorHooks, public ::testing::WithParamInterface<BehaviourCase> {};

TEST_P(BehaviourCommand, AnswersItsCode) {
  EXPECT_EQ(setText(kSystemSimBehaviour, GetParam().item, GetParam().value), GetParam().result)
      << GetParam().item << " = " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BehaviourCommand,
    ::testing::Values(BehaviourCase{"BoardId0/CANFDALL", "<Behaviour spi_timeout='5'/>", 0},
                      BehaviourCase{"BoardId1/CANFD0", "<Behaviour><spi_disconnect>true</spi_disconnect></Behaviour>",
                                    0},
                      BehaviourCase{"boardid1/canfd0", "<Behaviour spi_timeout='5'/>", 0},
                      BehaviourCase{"BoardId0", "<Behaviour/>", ERR_PARAM_INVALID},
                      BehaviourCase{"Board0/CANFDALL", "<Behaviour/>", ERR_PARAM_INVALID},
                      // Only "CANFDALL" in capitals selects every channel; anything else
                      // needs a channel number.
                      BehaviourCase{"BoardId0/canfdall", "<Behaviour/>", ERR_PARAM_INVALID},
                      BehaviourCase{"BoardId0/CANFDALL", "spi_timeout=5", ERR_INTERNAL_ERROR},
                      // A board beyond the simulated ones makes the simulator throw.
                      BehaviourCase{"BoardId2/CANFDALL", "<Behaviour spi_timeout='5'/>", ERR_INTERNAL_EXCEPTION}));

}  // namespace
}  // namespace korva_host
