/*
 * Registers two empty marker components under their type names.
 */
#include "data/markers.h"

namespace pf {

PF_REGISTER_COMPONENT(EnemyData);
PF_REGISTER_COMPONENT(BonusData);

}  // namespace pf
