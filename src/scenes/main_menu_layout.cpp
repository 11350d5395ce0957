/*
 * Builds the whole menu as a tree of scene objects and stores in the handler's fields the panels,
 * buttons and texts it works with later. buildMenu creates the handler first, because every panel
 * builder needs it both to fill fields and to bind presses. Each builder hangs one panel under the
 * canvas in its starting state; from then on control runs from a button press through its binding
 * into a handler operation. Lists such as Train, BusSpecs and levels are filled in index order, so
 * a position in the list identifies the bus or level. The two entry points at the end differ only
 * in whether the launch ad's object is added.
 */
#include "scenes/main_menu_layout.h"

#include <array>
#include <string>
#include <utility>

#include "ads/analytics.h"
#include "ads/open_ad_manager.h"
#include "game/game_name.h"
#include "menu/main_menu_handler.h"
#include "platform/engine/button.h"
#include "platform/engine/full_screen_panel.h"
#include "platform/engine/guarded.h"
#include "platform/engine/image.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/sound.h"
#include "platform/engine/text.h"
#include "scenes/driving_rig.h"
#include "scenes/object_names.h"

namespace scenes {
namespace {

using engine::Ref;
using engine::SceneObject;
using game::MainMenuHandler;
using Op = void (MainMenuHandler::*)();

// One button is built per level, numbered 1 to 50. level_plan.h has its own constant of this name,
// which is not included here, so the two have to be changed together.
constexpr int kLevelCount = 50;

// The texts of one garage card, units included; they are only displayed, never calculated with.
// The pointers own nothing, so they must point at literals or other storage that outlives the
// build.
struct BusCard {
    const char* name;
    const char* length;
    const char* seats;
    const char* power;
    const char* topSpeed;
};

// Garage order: the free starter bus first, then the three bought ones by price.
constexpr std::array<BusCard, 4> kBuses{{
    {"Urban Hopper 10", "Length 10.4 m", "Seats 30", "Power 210 hp", "Top speed 90 km/h"},
    {"Metro Glide 12", "Length 12.0 m", "Seats 41", "Power 290 hp", "Top speed 100 km/h"},
    {"Harbor Line E18", "Length 18.1 m", "Seats 58", "Power 340 hp", "Top speed 85 km/h"},
    {"Skyline Double Deck", "Length 13.6 m", "Seats 84", "Power 410 hp", "Top speed 95 km/h"},
}};

// Each string is both the label on the button and the event name sent to analytics, so rewording a
// label also changes what is reported.
constexpr std::array<const char*, 3> kModes{"CityMode", "HighwayMode", "HillMode"};
// These serve as labels only; the operation behind the three buttons takes no argument.
constexpr std::array<const char*, 3> kWeathers{"Sunny", "Cloudy", "Rainy"};

// The shared way to add an object in its starting state. setActive is called only for objects that
// start switched off; the rest keep the state addChild gives them.
Ref<SceneObject> child(const Ref<SceneObject>& parent, std::string name, bool active = true) {
    auto o = parent->addChild(std::move(name));
    if (!active) o->setActive(false);
    return o;
}

// Returns the Text component rather than its object, so a caller can store it in the handler and
// have the wording replaced later, as happens with coin_collect and Text1.
Ref<engine::Text> label(const Ref<SceneObject>& parent, const std::string& name, const std::string& text) {
    auto t = parent->addChild(name)->addComponent<engine::Text>();
    t->text = text;
    return t;
}

// Calls through the Ref, so a press after the menu is gone fails instead of touching freed memory.
void bindOp(const Ref<SceneObject>& object, const std::string& opName, const Ref<MainMenuHandler>& mm,
            Op op) {
    // Both captures are copies, since the parameters are gone by the time the button is pressed.
    // get() runs at the press, not at the binding.
    object->addComponent<engine::Button>()->bind(opName, [mm, op] { (mm.get()->*op)(); });
}

// A button object named after the operation it is bound to.
Ref<SceneObject> button(const Ref<SceneObject>& parent, const std::string& opName,
                        const Ref<MainMenuHandler>& mm, Op op, bool active = true) {
    // A button that starts inactive is bound here all the same, so the handler only has to switch
    // it on later.
    auto o = child(parent, opName, active);
    bindOp(o, opName, mm, op);
    return o;
}

// The settings and quit dialogs are siblings of MainMenu under MainPanel, not children of it, so
// each can be switched without touching the menu's own buttons.
void buildMainScreen(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    // Hidden under the reward panel until it is closed (at once when the reward was claimed before).
    auto mainPanel = child(canvas, "MainPanel", false);
    mm->MainPanel = mainPanel;

    // Active already inside the inactive MainPanel, so switching on MainPanel alone is enough to
    // bring up the menu.
    auto mainMenu = child(mainPanel, "MainMenu");
    mm->MainMenu = mainMenu;
    label(mainMenu, "Title", game::kGameName);
    button(mainMenu, "play", mm, &MainMenuHandler::play);
    button(mainMenu, "openSetting", mm, &MainMenuHandler::openSetting);
    button(mainMenu, "rateUs", mm, &MainMenuHandler::rateUs);
    button(mainMenu, "moreGames", mm, &MainMenuHandler::moreGames);
    button(mainMenu, "quit", mm, &MainMenuHandler::quit);

    auto settingPanel = child(mainPanel, "settingPanel", false);
    settingPanel->addComponent<engine::FullScreenPanel>();
    mm->settingPanel = settingPanel;
    label(settingPanel, "Title", "Settings");
    // Sound starts on (full volume at launch), so the mute button is the one showing.
    auto sound = child(settingPanel, "sound", false);
    // bindOp is used directly where the object is named after its handler field and not after its
    // operation: the object "sound" runs soundOn, and "mute" runs soundOff.
    bindOp(sound, "soundOn", mm, &MainMenuHandler::soundOn);
    mm->sound = sound;
    auto mute = child(settingPanel, "mute");
    bindOp(mute, "soundOff", mm, &MainMenuHandler::soundOff);
    mm->mute = mute;
    button(settingPanel, "privacy", mm, &MainMenuHandler::privacy);
    button(settingPanel, "closeSetting", mm, &MainMenuHandler::closeSetting);

    auto quitPanel = child(mainPanel, "quitPanel", false);
    quitPanel->addComponent<engine::FullScreenPanel>();
    mm->quitPanel = quitPanel;
    label(quitPanel, "Question", "Do you really want to quit?");
    button(quitPanel, "quitGame", mm, &MainMenuHandler::quitGame);
    button(quitPanel, "closeQuit", mm, &MainMenuHandler::closeQuit);
}

void buildGaragePanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    auto trainPanel = child(canvas, "TrainPanel", false);
    mm->TrainPanel = trainPanel;
    button(trainPanel, "previousTrain", mm, &MainMenuHandler::previousTrain);
    button(trainPanel, "nextTrain", mm, &MainMenuHandler::nextTrain);
    button(trainPanel, "closeTrainPanel", mm, &MainMenuHandler::closeTrainPanel);

    // Card i describes the model Train[i] made in buildMenu. Both loops run over kBuses, which
    // keeps the two lists equal in length and order; a bus added to the table gets a card and a
    // model together.
    for (size_t i = 0; i < kBuses.size(); ++i) {
        const BusCard& bus = kBuses[i];
        auto card = child(trainPanel, indexed("BusSpecs", i), i == 0);
        label(card, "Name", bus.name);
        label(card, "Length", bus.length);
        label(card, "Seats", bus.seats);
        label(card, "Power", bus.power);
        label(card, "TopSpeed", bus.topSpeed);
        // Appending relies on the list being empty beforehand: only then does card i land at index
        // i.
        mm->BusSpecs.push_back(card);
    }

    mm->Text1 = label(trainPanel, "Text1", "0");

    // The buttons as the garage shows them on arrival at the first bus.
    auto purchaseBtn = child(trainPanel, "purchaseBtn", false);
    bindOp(purchaseBtn, "purchaseTrain", mm, &MainMenuHandler::purchaseTrain);
    mm->purchaseBtn = purchaseBtn;
    auto selectBtn = child(trainPanel, "selectBtn", false);
    bindOp(selectBtn, "selectTrain", mm, &MainMenuHandler::selectTrain);
    mm->selectBtn = selectBtn;
    // The one button of the three that starts active, in keeping with card 0 being the visible
    // card.
    auto unlockFirstTrain = child(trainPanel, "unlockFirstTrain");
    bindOp(unlockFirstTrain, "SelectFirst", mm, &MainMenuHandler::SelectFirst);
    mm->unlockFirstTrain = unlockFirstTrain;

    // It has no button of its own, so showing and clearing it is up to code that holds
    // purchaseWarning.
    auto warning = child(trainPanel, "purchaseWarning", false);
    label(warning, "Message", "Not enough coins");
    mm->purchaseWarning = warning;
}

// The handler receives only the panel, so it can switch it as a whole but gets no reference to the
// labels or buttons inside.
void buildGraphicsPanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    auto panel = child(canvas, "GraphicsSelectionPanel", false);
    mm->GraphicsSelectionPanel = panel;
    label(panel, "Title", "Graphics");
    auto options = child(panel, "Options");
    label(options, "Low", "Low");
    label(options, "Medium", "Medium");
    label(options, "High", "High");
    // Re-opening keeps the panel up and the garage away; it is the panel's own refresh.
    button(panel, "OpenGraphicsPanel", mm, &MainMenuHandler::OpenGraphicsPanel);
    button(panel, "CloseGraphicsPanel", mm, &MainMenuHandler::CloseGraphicsPanel);
    button(panel, "openModespanel", mm, &MainMenuHandler::openModespanel);
}

void buildModePanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    auto panel = child(canvas, "ModePanel", false);
    mm->ModePanel = panel;
    label(panel, "Title", "Select Mode");
    for (const char* mode : kModes) {
        // All three buttons share the name "SelectMode", so a search by name cannot tell them
        // apart; only the Label child and the captured event differ. The button helper does not
        // fit here because a press does two things.
        auto o = child(panel, "SelectMode");
        // An owned copy for the closure to capture, so the press does not depend on the loop
        // variable.
        std::string event = mode;
        o->addComponent<engine::Button>()->bind("SelectMode", [mm, event] {
            // The selection comes first and stays outside guarded, so it does not depend on the
            // analytics call that follows.
            mm->SelectMode();
            engine::guarded([&] { game::ANALYTICS::instance->Mode_Analytics(event); });
        });
        label(o, "Label", mode);
    }
    mm->modesglow = child(panel, "modesglow");
    // Starts switched off, so the way on to the weather panel is not offered until the handler
    // activates this object.
    auto forward = child(panel, "ModeSelectBtn", false);
    bindOp(forward, "openModeWeatherPanel", mm, &MainMenuHandler::openModeWeatherPanel);
    mm->ModeSelectBtn = forward;
    button(panel, "closeModePanel", mm, &MainMenuHandler::closeModePanel);
}

// Laid out like the mode panel, but a press reports no event, so the plain button helper is enough
// and the label is hung on the object it returns.
void buildWeatherPanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    auto panel = child(canvas, "ModeWeatherPanel", false);
    mm->ModeWeatherPanel = panel;
    label(panel, "Title", "Select Weather");
    for (const char* weather : kWeathers) {
        auto o = button(panel, "Selectweather", mm, &MainMenuHandler::Selectweather);
        label(o, "Label", weather);
    }
    mm->modesWeatherGlow = child(panel, "modesWeatherGlow");
    auto forward = child(panel, "ModeWeatherSelectBtn", false);
    bindOp(forward, "openLevelPanel", mm, &MainMenuHandler::openLevelPanel);
    mm->ModeWeatherSelectBtn = forward;
    button(panel, "closeModeWeatherPanel", mm, &MainMenuHandler::closeModeWeatherPanel);
}

void buildLevelPanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    auto panel = child(canvas, "LevelPanel", false);
    mm->LevelPanel = panel;
    label(panel, "Title", "Select Level");
    for (int i = 0; i < kLevelCount; ++i) {
        // Child 0 and 2 are the open look, child 1 the lock marker; only level 1 starts open.
        bool open = i == 0;
        // Names count from 0 and levels from 1: i = 9 gives the object "levels[9]", which shows
        // "10" and calls selectLevel(10).
        auto levelButton = child(panel, indexed("levels", static_cast<size_t>(i)));
        // The order of these three children matters because their roles go by position. A child
        // inserted before or between them would shift the lock marker or the number to another
        // index.
        child(levelButton, "Open", open)->addComponent<engine::Image>();
        auto lock = child(levelButton, "Lock", !open);
        lock->addComponent<engine::Image>();
        auto number = child(levelButton, "Number", open);
        number->addComponent<engine::Text>()->text = std::to_string(i + 1);
        auto b = levelButton->addComponent<engine::Button>();
        // The level number is captured by value, so each button keeps its own. It is also handed
        // to bind as a separate argument, and the two must stay equal.
        auto pressed = [mm, i] { mm->selectLevel(i + 1); };
        b->bind("selectLevel", pressed, i + 1);
        // A level whose lock shows cannot be pressed.
        b->lockMarker = lock;
        // Level n ends up at index n - 1.
        mm->levels.push_back(levelButton);
    }
    auto start = child(panel, "levelselectedBtn", false);
    bindOp(start, "loadSelectedLevel", mm, &MainMenuHandler::loadSelectedLevel);
    mm->levelselectedBtn = start;
    button(panel, "closeLevelPanel", mm, &MainMenuHandler::closeLevelPanel);
}

void buildRewardPanel(const Ref<SceneObject>& canvas, const Ref<MainMenuHandler>& mm) {
    // Open over everything at every start; the menu closes it at once once the reward was taken.
    auto panel = child(canvas, "RewardPanel");
    panel->addComponent<engine::FullScreenPanel>();
    mm->RewardPanel = panel;
    // The covering panel is active but its window is not, so presses on the menu are held off even
    // before the handler shows RewardPanel1.
    auto window = child(panel, "RewardPanel1", false);
    mm->RewardPanel1 = window;
    // The amount is only wording. GetCoins is not passed it, so changing the text does not change
    // what is paid out.
    label(window, "Message", "Welcome! Collect 150 free coins");
    button(window, "GetCoins", mm, &MainMenuHandler::GetCoins);
    button(window, "CloseRewardPanel", mm, &MainMenuHandler::CloseRewardPanel);
}

// Root objects come first and panels after, because later steps use the handler, the camera target
// and the canvas created earlier.
void buildMenu(engine::Scene& scene, bool launchAds) {
    auto controller = scene.root("MainMenuHandler");
    auto mm = controller->addComponent<MainMenuHandler>();

    // The garage: the bus models turn on a stand the garage camera circles.
    auto garage = scene.root("Garage");
    auto target = child(garage, "target");
    target->setPosition({0.0f, 1.2f, 0.0f});
    for (size_t i = 0; i < kBuses.size(); ++i) {
        // The main screen shows the third bus.
        auto model = child(garage, indexed("Train", i), i == 2);
        // Exactly one model starts active: index 2, the Harbor Line E18. The cards start at index
        // 0 instead, as they belong to the garage panel, which is still closed.
        model->addComponent<engine::MeshRenderer>();
        mm->Train.push_back(model);
    }
    auto garageCam = scene.root("GarageCam");
    garageCam->setPosition({0.0f, 2.5f, -9.0f});
    // Both positions must be set before this call, since the direction follows from them: the
    // camera looks down 1.3 units over a distance of 9, about 8 degrees.
    garageCam->lookAt(target->position());
    mm->GarageCam = garageCam;

    auto canvas = scene.root("Canvas");
    // The bar hangs directly under the canvas and not in a panel, so the coin count is not
    // switched along with any of them.
    auto topBar = child(canvas, "TopBar");
    mm->coin_collect = label(topBar, "coin_collect", "0");

    // No builder reads a field that another one sets, so the order of these calls decides only the
    // order of the panels under the canvas.
    buildMainScreen(canvas, mm);
    buildGaragePanel(canvas, mm);
    buildGraphicsPanel(canvas, mm);
    buildModePanel(canvas, mm);
    buildWeatherPanel(canvas, mm);
    buildLevelPanel(canvas, mm);

    // The dialogs, the reward panel and the loading screen fill the screen: what they cover takes no press.
    auto loadPanel = child(canvas, "loadPanel", false);
    loadPanel->addComponent<engine::FullScreenPanel>();
    label(loadPanel, "Message", "Loading...");
    mm->loadPanel = loadPanel;

    buildRewardPanel(canvas, mm);

    auto coins = scene.root("CoinsSound");
    coins->addComponent<engine::Sound>();
    coins->setActive(false);
    // The handler gets the object, not its Sound component, and the object starts inactive.
    mm->CoinsSound = coins;

    // The menu's own app-open manager: the published unit; test mode swaps in the test id at its start.
    if (launchAds)
        scene.root("OpenAdManager")->addComponent<game::OpenAdManager>()->AppOpen_ID =
            "ca-app-pub-7302918465520731/3361947208";

    // Takes the camera and its target, so it has to follow the code that places them.
    addMenuScenery(scene, garageCam, target);
}

}  // namespace

// The flag is tested once in buildMenu, so any other change made there reaches the first menu and
// the later ones alike.
void buildMainMenu(engine::Scene& scene) {
    buildMenu(scene, true);
}

void buildLaterMainMenu(engine::Scene& scene) {
    buildMenu(scene, false);
}

}  // namespace scenes
