/*
 * Activates the app at once when the social client is already up; otherwise starts the client and
 * leaves activation to the static callback.
 */
#include "services/fb_initializer.h"

#include "engine/log.h"
#include "engine/social.h"

namespace pf {

PF_REGISTER_COMPONENT(FBInitializer);

void FBInitializer::Awake() {
    if (Social::IsInitialized()) Social::ActivateApp();
    else Social::Init(&FBInitializer::InitCallback);
}

void FBInitializer::InitCallback() {
    if (Social::IsInitialized()) Social::ActivateApp();
    else Log::Info(kInitFailedLine);
}

}  // namespace pf
