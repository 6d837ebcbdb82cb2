// The board's property model as the board object names it.
#pragma once

namespace Prop {
class Board;  // the board's property model
}
