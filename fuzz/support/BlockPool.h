#pragma once
// Parameter blocks served from a pool kept across inputs (BlockPool.cpp).

namespace kfuzz {

// Blocks handed out and not deleted yet: the ledger compares it before and
// after each input, as the pool's blocks never reach the leak check.
long lentParameterBlocks();

}  // namespace kfuzz
