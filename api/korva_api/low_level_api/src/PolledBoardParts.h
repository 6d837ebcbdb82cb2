// The two parts of a found board that the commands of a host's read loop
// borrow on every poll, reached by one look at the board manager's list.
#pragma once
#include <cstdint>

class BoardIdentity;
class BoardRings;
class KorvaBoardMgr;

struct PolledBoardParts {
  BoardRings* rings = nullptr;
  BoardIdentity* identity = nullptr;
  explicit operator bool() const { return rings && identity; }
};

// The rings and the identity of found board i, borrowed as
// KorvaBoardMgr::foundPart borrows them; both null outside the found boards.
PolledBoardParts foundPolledParts(const KorvaBoardMgr& manager, std::int32_t i);
