#include "scenes/splash_layout.h"

#include "ads/ad_controller.h"
#include "ads/analytics.h"
#include "game/game_name.h"
#include "level/load_scene.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace scenes {

void buildSplash(engine::Scene& scene) {
    auto splash = scene.root("Splash");
    auto loader = splash->addComponent<game::LoadScene>();
    splash->addChild("Background")->addComponent<engine::Image>();
    splash->addChild("Title")->addComponent<engine::Text>()->text = game::kGameName;
    splash->addChild("Progress")->addComponent<engine::Text>()->text = "Loading...";

    // Laid out inactive: the loader switches it on 1 s in, which creates the controller and the logger.
    // It is a root so the controller can carry it over every scene load.
    auto adsManager = scene.root("adsManager");
    adsManager->setActive(false);
    loader->adsManager = adsManager;

    auto ads = adsManager->addComponent<game::Ad_Controller>();
    // The published build's units; test mode swaps in the network's test ids at start-up.
    ads->interstitial_lD = "ca-app-pub-7302918465520731/4817263950";
    ads->bannerID = "ca-app-pub-7302918465520731/2093846571";
    ads->LargeBannerID = "ca-app-pub-7302918465520731/8650172934";
    ads->RewardedAdID = "ca-app-pub-7302918465520731/5938204716";
    ads->appOpnId = "ca-app-pub-7302918465520731/1472639085";
    ads->enableTestMode = true;
    // A closed interstitial is followed by the request of the next one. Through the Ref, so a listener
    // outliving the controller fails instead of touching freed memory.
    ads->OnAdClosedEvent.addListener([ads] { ads->HandleInterstitialClosed(); });

    adsManager->addComponent<game::ANALYTICS>();

    // A child, so it survives with the controller; shown only while the controller's app-open ad is up.
    auto background = adsManager->addChild("AppOpenbackGround");
    background->addComponent<engine::Image>();
    background->setActive(false);
    ads->AppOpenbackGround = background;
}

}  // namespace scenes
