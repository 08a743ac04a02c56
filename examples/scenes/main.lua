-- Scenes: a small game in two scenes that shows how the scene library
-- (composer) and the widget library fit together. main.lua only sets up
-- what every scene shares and goes to the first scene; each scene lives in
-- a file of its own (menu.lua, play.lua) and answers the scene events.

local composer = require( "composer" )

display.setDefault( "background", 0.1, 0.12, 0.18 )

-- Values shared between scenes go through composer's variables.
composer.setVariable( "volume", 60 )
composer.setVariable( "best", 0 )

-- One sound for every button, loaded once. audio.play gives it a free
-- channel each time.
composer.setVariable( "click", audio.loadSound( "click.wav" ) )

composer.gotoScene( "menu" )
