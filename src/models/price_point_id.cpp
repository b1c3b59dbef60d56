/*
 * Streams a price point id as its text, so an empty id writes nothing.
 */
#include "models/price_point_id.h"

#include <ostream>

namespace ferrolin {

std::ostream& operator<<(std::ostream& out, const PricePointId& id)
{
    return out << id.str();
}

}  // namespace ferrolin
