#include "DSI/IntegerTypeHasher.h"

namespace Kelvo::DSI
{
    template class IntegerTypeHasher<1>;
    template class IntegerTypeHasher<2>;
    template class IntegerTypeHasher<4>;
    template class IntegerTypeHasher<8>;
}
