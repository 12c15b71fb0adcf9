#pragma once
// The web page's look into the running game, for its tests and for anyone debugging in the browser's
// console: where a visible button with a given text is, so a test can click it as a player would.
namespace qrv {
class Game;
}

void install_page_probe(qrv::Game& game);
