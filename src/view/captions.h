#pragma once
#include <string_view>

namespace view {

/// A readable name for a button's operation ("Start engine" for StartEngine), empty when none is known.
[[nodiscard]] std::string_view captionOf(std::string_view op);
/// A readable name for a panel object ("Garage" for TrainPanel), empty when it is not a known panel.
[[nodiscard]] std::string_view panelName(std::string_view object);
/// The fixed key of an operation (Enter forward, Esc back, mnemonic letters), or keys::kNone.
[[nodiscard]] int fixedKey(std::string_view op);
/// A key's name as shown beside a button ("Enter", "Esc", "s").
[[nodiscard]] std::string_view keyName(int key);

}  // namespace view
