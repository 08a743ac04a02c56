-- The scene manager: a game is organised into scenes, each a Lua module that
-- returns a scene object (see composer_scene). The library makes, shows,
-- hides and destroys each scene's display group (its view) and tells the
-- scene through its events: create, show (will, did), hide (will, did) and
-- destroy.
--
-- Every view, overlay view and modal rectangle lives in one group, `stage`.
-- Scene changes animate with the effects of `effectList` through the
-- transition library; while a movement runs, an invisible rectangle over
-- the whole content (the touch overlay) swallows every touch and tap.
--
-- A scene change goes in this order: the overlay is hidden, the leaving
-- scene hears hide "will", and only then is the entering scene looked up,
-- its module run and its view created. A game may stop what a scene started
-- (physics, timers) in its hide "will" and start it again in the next
-- scene's module, and a scene that the overlay's hiding unloaded is loaded
-- anew rather than kept as a stale object. The arguments (the effect name
-- among them) are checked before anything changes; a module or a create
-- that fails raises in the game's code, and the scene that was current
-- stays current, shown and answering touches.

local type, pairs, ipairs, tostring, tonumber, select, pcall, error, print, require =
	type, pairs, ipairs, tostring, tonumber, select, pcall, error, print, require

local Library = require "ZolvinLibrary"
local args = require "ZolvinArgs"
local Scene = require "composer_scene"
local easing = require "easing"
local transition = require "transition"
local timer = require "timer"

local display = display
local system = system

local lib = Library:new{
	name = "composer",
	publisherId = "com.zolvinworks",
	version = 2,
}

lib.stage = display.newGroup()
lib._currentModule = nil
lib._currentScene = nil
lib._previousScene = nil
lib._currentOverlayScene = nil
lib._touchOverlay = nil
lib._modalRect = nil
lib.loadedSceneModules = {}
lib.loadedScenes = {}
lib.variables = {}
lib.recycleOnLowMemory = true
lib.recycleOnSceneChange = false
lib.isDebug = false
lib.debugPrefix = "COMPOSER: "

-------------------------------------------------------------------------------
-- Effects, built once from the content size at load.

local W, H = display.contentWidth, display.contentHeight

local function merge( base, extra )
	local t = {}
	for k, v in pairs( base ) do
		t[k] = v
	end
	for k, v in pairs( extra or {} ) do
		t[k] = v
	end
	return t
end

local zoomOutInFrom = { xEnd = W * 0.5, yEnd = H * 0.5, xScaleEnd = 0.001, yScaleEnd = 0.001 }
local zoomOutInTo = { xScaleStart = 0.001, yScaleStart = 0.001, xScaleEnd = 1.0, yScaleEnd = 1.0,
	xStart = W * 0.5, yStart = H * 0.5, xEnd = 0, yEnd = 0 }
local zoomInOutFrom = { xEnd = -W * 0.5, yEnd = -H * 0.5, xScaleEnd = 2.0, yScaleEnd = 2.0 }
local zoomInOutTo = { xScaleStart = 2.0, yScaleStart = 2.0, xScaleEnd = 1.0, yScaleEnd = 1.0,
	xStart = -W * 0.5, yStart = -H * 0.5, xEnd = 0, yEnd = 0 }
local fadeOut = { alphaStart = 1.0, alphaEnd = 0 }
local fadeIn = { alphaStart = 0, alphaEnd = 1.0 }
local rotateOut = { rotationStart = 0, rotationEnd = -360 }
local rotateIn = { rotationStart = -360, rotationEnd = 0 }
local flipFrom = { xEnd = W * 0.5, xScaleEnd = 0.001 }
local flipTo = { xScaleStart = 0.001, xScaleEnd = 1.0, xStart = W * 0.5, xEnd = 0 }
local stay = { xStart = 0, yStart = 0, xEnd = 0, yEnd = 0, transition = easing.outQuad }

local function slide( fromValues, toValues )
	return {
		from = merge( fromValues, { transition = easing.outQuad } ),
		to = merge( toValues, { transition = easing.outQuad } ),
		concurrent = true,
		sceneAbove = true,
	}
end

lib.effectList = {
	fade = { from = fadeOut, to = fadeIn },
	crossFade = { from = fadeOut, to = fadeIn, concurrent = true },
	zoomOutIn = { from = zoomOutInFrom, to = zoomOutInTo, hideOnOut = true },
	zoomOutInFade = { from = merge( zoomOutInFrom, fadeOut ), to = merge( zoomOutInTo, fadeIn ), hideOnOut = true },
	zoomInOut = { from = zoomInOutFrom, to = zoomInOutTo, hideOnOut = true },
	zoomInOutFade = { from = merge( zoomInOutFrom, fadeOut ), to = merge( zoomInOutTo, fadeIn ), hideOnOut = true },
	flip = { from = flipFrom, to = flipTo },
	flipFadeOutIn = { from = merge( flipFrom, fadeOut ), to = merge( flipTo, fadeIn ) },
	zoomOutInRotate = { from = merge( zoomOutInFrom, rotateOut ), to = merge( zoomOutInTo, rotateIn ), hideOnOut = true },
	zoomOutInFadeRotate = { from = merge( merge( zoomOutInFrom, fadeOut ), rotateOut ),
		to = merge( merge( zoomOutInTo, fadeIn ), rotateIn ), hideOnOut = true },
	zoomInOutRotate = { from = merge( zoomInOutFrom, rotateOut ), to = merge( zoomInOutTo, rotateIn ), hideOnOut = true },
	zoomInOutFadeRotate = { from = merge( merge( zoomInOutFrom, fadeOut ), rotateOut ),
		to = merge( merge( zoomInOutTo, fadeIn ), rotateIn ), hideOnOut = true },
	fromRight = { from = stay, to = { xStart = W, yStart = 0, xEnd = 0, yEnd = 0, transition = easing.outQuad },
		concurrent = true, sceneAbove = true },
	fromLeft = { from = stay, to = { xStart = -W, yStart = 0, xEnd = 0, yEnd = 0, transition = easing.outQuad },
		concurrent = true, sceneAbove = true },
	fromTop = { from = stay, to = { xStart = 0, yStart = -H, xEnd = 0, yEnd = 0, transition = easing.outQuad },
		concurrent = true, sceneAbove = true },
	fromBottom = { from = stay, to = { xStart = 0, yStart = H, xEnd = 0, yEnd = 0, transition = easing.outQuad },
		concurrent = true, sceneAbove = true },
	slideLeft = slide( { xStart = 0, xEnd = -W }, { xStart = W, xEnd = 0 } ),
	slideRight = slide( { xStart = 0, xEnd = W }, { xStart = -W, xEnd = 0 } ),
	slideDown = slide( { yStart = 0, yEnd = H }, { yStart = -H, yEnd = 0 } ),
	slideUp = slide( { yStart = 0, yEnd = -H }, { yStart = H, yEnd = 0 } ),
}

-------------------------------------------------------------------------------
-- Helpers

local function debugPrint( message )
	if lib.isDebug then
		print( lib.debugPrefix )
		print( message )
		print( "" )
	end
end

local function dotSyntaxWarning( name )
	debugPrint( "WARNING: You should use dot-syntax when calling composer functions. For example, composer." .. name
		.. "() instead of composer:" .. name .. "()." )
end

local function invalidModuleMessage( sceneName )
	return "Attempting to load scene from invalid scene module (" .. tostring( sceneName )
		.. ".lua). Did you forget to return the scene object at the end of the scene module? (e.g. 'return scene')"
end

-- Runs the scene module; answers the scene object, or nil and the message to
-- raise (args.rethrow: the module's own error keeps its place, the
-- library's messages get the game's). A failed module is dropped from package.loaded so that a later
-- attempt runs it again instead of failing on the stale entry.
local function requireScene( sceneName )
	local ok, result = pcall( require, sceneName )
	if not ok then
		package.loaded[sceneName] = nil
		debugPrint( "Cannot transition to scene: " .. tostring( sceneName )
			.. ". There is either an error in the scene module, or you are attempting to go to a scene that does not exist. If you called composer.removeScene() on a scene that is NOT represented by a module, the scene must be re-created before transitioning back to it." )
		return nil, result
	end
	if type( result ) ~= "table" then
		package.loaded[sceneName] = nil
		return nil, invalidModuleMessage( sceneName )
	end
	lib.loadedScenes[sceneName] = result
	return result
end

-- The loaded scene or the freshly required one; nil and a message on failure.
local function findScene( sceneName )
	local scene = lib.loadedScenes[sceneName]
	if scene then
		return scene
	end
	return requireScene( sceneName )
end

-- Gives the scene its view and its scene file's objects, then tells it
-- create. Answers true when a new view was made.
local function createView( scene, event )
	if scene.view then
		return false
	end
	local view = display.newGroup()
	scene.view = view
	local ok, err = pcall( function()
		local fileName = scene.getComposerSceneName and scene:getComposerSceneName()
		if fileName and lib._sceneFileExists( fileName ) then
			scene:load()
		end
		scene:dispatchEvent( event )
	end )
	if not ok then
		-- A half-made view would skip create the next time.
		display.remove( view )
		if scene.view == view then
			scene.view = nil
		end
		error( err, 0 )
	end
	return true
end

local function setValues( object, values, suffix )
	object.x = values["x" .. suffix] or 0
	object.y = values["y" .. suffix] or 0
	object.alpha = values["alpha" .. suffix] or 1.0
	object.xScale = values["xScale" .. suffix] or 1.0
	object.yScale = values["yScale" .. suffix] or 1.0
	object.rotation = values["rotation" .. suffix] or 0
end

local function endValues( values, params )
	params.x = values.xEnd or 0
	params.y = values.yEnd or 0
	params.alpha = values.alphaEnd or 1.0
	params.xScale = values.xScaleEnd or 1.0
	params.yScale = values.yScaleEnd or 1.0
	params.rotation = values.rotationEnd or 0
	params.transition = values.transition
	params.generatedBy = "composer"
	return params
end

local function setTouchBlocking( blocking )
	local overlay = lib._touchOverlay
	if overlay and overlay.removeSelf then
		overlay.isHitTestable = blocking
	end
end

local function swallow()
	return true
end

-------------------------------------------------------------------------------
-- Internal functions

function lib._getSceneByIndex( sceneName )
	local history = lib.loadedSceneModules
	for i = 1, #history do
		if history[i] == sceneName then
			return i
		end
	end
	return nil
end

function lib._removeFromHistory( sceneName )
	local i = lib._getSceneByIndex( sceneName )
	if i then
		table.remove( lib.loadedSceneModules, i )
	end
end

function lib._addToSceneHistory( sceneName )
	args.key( 1, "_addToSceneHistory", sceneName )
	lib._removeFromHistory( sceneName )
	local history = lib.loadedSceneModules
	history[#history + 1] = sceneName
end

function lib._sceneFileExists( fileName )
	args.check( 1, "_sceneFileExists", fileName, "string" )
	local path = system.pathForFile( fileName, system.ResourceDirectory )
	if not path then
		return false
	end
	local file = io.open( path, "r" )
	if file then
		file:close()
		return true
	end
	return false
end

function lib._createTouchOverlay()
	local overlay = lib._touchOverlay
	if overlay and overlay.removeSelf then
		overlay.isHitTestable = true
		overlay:toFront()
		return overlay
	end
	overlay = display.newRect( 0, 0, W, H )
	if display.getDefault( "graphicsCompatibility" ) ~= 1 then
		overlay.anchorX, overlay.anchorY = 0, 0
		overlay.x, overlay.y = 0, 0
	end
	overlay:setFillColor( 0 )
	overlay.isVisible = false
	overlay.isHitTestable = true
	overlay:addEventListener( "touch", swallow )
	overlay:addEventListener( "tap", swallow )
	lib.stage:insert( overlay )
	lib._touchOverlay = overlay
	return overlay
end

-- The children of the leaving view whose enterFrame listeners the last
-- scene change took away, so that a change that is abandoned gives them back.
local pausedChildren = {}

-- A view still in the display tree: a removed one keeps its Lua table but
-- has left it.
local function liveView( view )
	return view and view.removeSelf and view.contentBounds and view.parent and true or false
end

-- The current view goes on top of the stage to leave; the scene hears hide
-- "will". A view without children has nothing to animate and is not
-- answered.
function lib._saveSceneAndHide( currentView, newSceneName, noEffect )
	args.opt( 1, "_saveSceneAndHide", currentView, "table", "display group" )
	pausedChildren = {}
	if not liveView( currentView ) then
		return nil
	end
	local old
	if currentView.numChildren and currentView.numChildren > 0 then
		old = currentView
	end
	for i = 1, currentView.numChildren or 0 do
		local child = currentView[i]
		if child and child.enterFrame and Runtime:removeEventListener( "enterFrame", child ) then
			pausedChildren[#pausedChildren + 1] = child
		end
	end
	local leaving = lib.loadedScenes[lib._currentModule]
	if leaving then
		leaving:dispatchEvent{ name = "hide", phase = "will" }
	end
	lib._currentModule = newSceneName
	if old then
		lib.stage:insert( old )
		return old
	end
	return nil
end

-- The entering movement; when it ends the scene change is complete.
function lib._nextTransition( newView, fx, time, touchOverlay, oldView, params )
	args.check( 1, "_nextTransition", newView, "table", "display group" )
	args.check( 2, "_nextTransition", fx, "table" )
	args.optNumber( 3, "_nextTransition", time, nil, "finite" )
	args.opt( 5, "_nextTransition", oldView, "table", "display group" )
	local entering = lib.loadedScenes[lib._currentModule]
	if entering then
		entering:dispatchEvent{ name = "show", phase = "will", params = params }
	end
	if oldView and fx.hideOnOut then
		oldView.isVisible = false
	end
	newView.isVisible = true

	local options = endValues( fx.to or {}, {} )
	options.time = time or 500
	options.onComplete = function()
		setTouchBlocking( false )
		if oldView and oldView.removeSelf then
			oldView.isVisible = false
		end
		local previous = lib._previousScene and lib.loadedScenes[lib._previousScene]
		if previous then
			previous:dispatchEvent{ name = "hide", phase = "did" }
		end
		local name = lib._currentModule
		lib._addToSceneHistory( name )
		local shown = lib.loadedScenes[name]
		if shown then
			shown:dispatchEvent{ name = "show", phase = "did", params = params }
		end
		if lib.recycleOnSceneChange then
			lib.removeHidden()
		end
	end
	if fx.to then
		transition.to( newView, options )
	else
		-- Nothing to animate: the change still completes in the next frame,
		-- like a movement of no length.
		transition.to( newView, { time = 0, generatedBy = "composer", onComplete = options.onComplete } )
	end
end

-------------------------------------------------------------------------------
-- Scene changes

-- The arguments of gotoScene: name, then an options table or an effect name
-- and a time. A method call and a boolean in the name's place are skipped.
local function readGotoArguments( ... )
	local first = 1
	if select( "#", ... ) > 0 and select( 1, ... ) == lib then
		dotSyntaxWarning( "gotoScene" )
		first = 2
	end
	if type( ( select( first, ... ) ) ) == "boolean" then
		first = first + 1
	end
	local sceneName, options, time = select( first, ... )
	local effect, params
	if type( options ) == "table" then
		effect = options.effect
		time = tonumber( options.time )
		params = options.params
	elseif options ~= nil then
		effect = options
		time = tonumber( time )
	else
		options = nil
	end
	if not effect then
		effect, time = "crossFade", 0
	end
	-- A time that is a number must be one a movement can last.
	local problem = time ~= nil and args.numberProblem( time, "size" )
	if problem then
		if type( options ) == "table" then
			args.error( first + 1, "gotoScene", "field 'time': " .. problem )
		end
		args.error( first + 2, "gotoScene", problem )
	end
	return sceneName, effect, time, params, type( options ) == "table" and options or nil
end

local function reloadCurrentScene( sceneName, params, options )
	lib.hideOverlay()
	local scene = lib.loadedScenes[sceneName]
	if not scene then
		local message
		scene, message = requireScene( sceneName )
		if not scene then
			return message
		end
	end
	if options and options.recreate == true then
		lib.removeScene( sceneName, true )
	end
	local function later( f )
		timer.performWithDelay( 1, f )
	end
	scene:dispatchEvent{ name = "hide", phase = "will" }
	later( function()
		scene:dispatchEvent{ name = "hide", phase = "did" }
		later( function()
			if createView( scene, { name = "create", params = params } ) then
				lib._currentScene = scene.view
				lib.stage:insert( scene.view )
			end
			later( function()
				scene:dispatchEvent{ name = "show", phase = "will", params = params }
				later( function()
					scene:dispatchEvent{ name = "show", phase = "did", params = params }
				end )
			end )
		end )
	end )
	return nil
end

function lib.gotoScene( ... )
	local sceneName, effect, time, params, options = readGotoArguments( ... )
	if type( sceneName ) ~= "string" then
		error( "composer.gotoScene(): bad argument #1 (scene name expected, got " .. type( sceneName ) .. ")", 2 )
	end

	if sceneName == lib._currentModule then
		local message = reloadCurrentScene( sceneName, params, options )
		if message then
			args.rethrow( message )
		end
		return
	end

	-- Checked before anything changes.
	local fx = lib.effectList[effect]
	if type( fx ) ~= "table" then
		error( "composer.gotoScene(): unknown effect '" .. tostring( effect ) .. "'", 2 )
	end

	lib.hideOverlay()

	local leavingName = lib._currentModule
	local leavingView = lib._currentScene
	local previousName = lib._previousScene
	local leavingHears = leavingName and lib.loadedScenes[leavingName] and liveView( leavingView )
	if leavingName then
		lib._previousScene = leavingName
	end
	local oldView = lib._saveSceneAndHide( leavingView, sceneName )
	lib._currentModule = sceneName

	local touchOverlay = lib._createTouchOverlay()

	-- While its module runs, the entering scene is the current one and the
	-- scene it leaves the previous one.
	local scene, message = findScene( sceneName )
	local ok = scene ~= nil
	if ok then
		ok, message = pcall( createView, scene, { name = "create", params = params } )
	end
	-- A module or a create that fails: the error reaches the game, the scene
	-- it left stays current and shown, and input works again. That scene
	-- heard hide "will", so it now hears show "will" and show "did", as a
	-- scene shown again does, and its children's enterFrame listeners come
	-- back.
	if not ok then
		lib._currentModule = leavingName
		lib._previousScene = previousName
		lib._currentScene = leavingView
		if leavingView and leavingView.removeSelf then
			leavingView.isVisible = true
		end
		for _, child in ipairs( pausedChildren ) do
			Runtime:addEventListener( "enterFrame", child )
		end
		pausedChildren = {}
		setTouchBlocking( false )
		local stays = leavingHears and lib.loadedScenes[leavingName]
		if stays then
			stays:dispatchEvent{ name = "show", phase = "will" }
			stays:dispatchEvent{ name = "show", phase = "did" }
		end
		if scene then
			error( message, 0 )
		end
		args.rethrow( message )
	end
	local newView = scene.view
	lib._currentScene = newView

	if fx.sceneAbove then
		lib.stage:insert( newView )
	else
		lib.stage:insert( 1, newView )
	end
	touchOverlay:toFront()
	newView.isVisible = false
	if fx.to then
		setValues( newView, fx.to, "Start" )
	end

	local leaving
	if oldView then
		local from = fx.from or {}
		leaving = endValues( from, { time = time or 500, delay = 1 } )
	end
	if oldView and not fx.concurrent then
		leaving.onComplete = function()
			lib._nextTransition( newView, fx, time, touchOverlay, oldView, params )
		end
		transition.to( oldView, leaving )
	else
		if oldView then
			transition.to( oldView, leaving )
		end
		lib._nextTransition( newView, fx, time, touchOverlay, oldView, params )
	end
end

-------------------------------------------------------------------------------
-- Overlays

function lib.showOverlay( ... )
	local first = 1
	if select( 1, ... ) == lib and type( ( select( 2, ... ) ) ) == "string" then
		first = 2
	end
	local sceneName, options = select( first, ... )
	if type( sceneName ) ~= "string" then
		error( "composer.showOverlay(): bad argument #1 (scene name expected, got " .. type( sceneName ) .. ")", 2 )
	end
	options = type( options ) == "table" and options or {}
	local effect = options.effect
	args.numberField( first + 1, "showOverlay", options, "time", "size" )
	local time = options.time or 500
	local params = options.params
	local isModal = options.isModal

	-- The overlay shown goes first (its hide "will" comes before the new
	-- overlay's module runs); a scene its hiding unloaded is loaded anew.
	lib.hideOverlay()
	local touchOverlay = lib._createTouchOverlay()

	local scene, message = findScene( sceneName )
	if not scene then
		setTouchBlocking( false )
		args.rethrow( message )
	end
	local ok, err = pcall( createView, scene, { name = "create", params = params, sceneName = sceneName } )
	if not ok then
		setTouchBlocking( false )
		error( err, 0 )
	end
	local view = scene.view

	local parent = lib.loadedScenes[lib._currentModule]
	lib._currentOverlayScene = scene
	scene.name = sceneName
	scene:dispatchEvent{ name = "show", phase = "will", params = params, sceneName = sceneName, parent = parent }

	local fx = effect and lib.effectList[effect]
	if fx and fx.to then
		local to = fx.to
		setValues( view, to, "Start" )
		view.isVisible = true
		local tween = endValues( to, { time = time } )
		tween.onComplete = function()
			scene:dispatchEvent{ name = "show", phase = "did", params = params, sceneName = sceneName, parent = parent }
			setTouchBlocking( false )
		end
		transition.to( view, tween )
	else
		setTouchBlocking( false )
		view.isVisible = true
		view.x, view.y = 0, 0
		scene:dispatchEvent{ name = "show", phase = "did", params = params, sceneName = sceneName, parent = parent }
	end

	if isModal then
		local rect = display.newRect( 0, 0, display.actualContentWidth * 1.25, display.actualContentHeight * 1.25 )
		rect.x, rect.y = display.contentCenterX, display.contentCenterY
		rect.isVisible = false
		rect.isHitTestable = true
		rect:addEventListener( "touch", swallow )
		rect:addEventListener( "tap", swallow )
		lib.stage:insert( rect )
		lib._modalRect = rect
	end

	lib.stage:insert( view )
	-- The overlay's own movement is blocked like a scene change.
	touchOverlay:toFront()
end

function lib.hideOverlay( ... )
	-- A time that is a number must be one a movement can last: refused
	-- before anything changes.
	do
		local a, b, c = ...
		local at = 3
		if a == lib then
			a, b, c = b, c, ( select( 4, ... ) )
			at = 4
		end
		if type( a ) == "string" then
			c, at = b, at - 1
		end
		local t = tonumber( c )
		local problem = t ~= nil and args.numberProblem( t, "size" )
		if problem then
			args.error( at, "hideOverlay", problem )
		end
	end
	local overlay = lib._currentOverlayScene
	lib._currentOverlayScene = nil
	if not overlay then
		return
	end

	local recycle, effect, time = ...
	if recycle == lib then
		dotSyntaxWarning( "hideOverlay" )
		recycle, effect, time = select( 2, ... )
	end
	if type( recycle ) == "string" then
		recycle, effect, time = nil, recycle, effect
	end

	local sceneName = overlay.name
	local parent = lib.loadedScenes[lib._currentModule]
	overlay:dispatchEvent{ name = "hide", phase = "will", sceneName = sceneName, parent = parent }

	local function finish()
		if lib._modalRect then
			display.remove( lib._modalRect )
			lib._modalRect = nil
		end
		overlay:dispatchEvent{ name = "hide", phase = "did", sceneName = sceneName, parent = parent }
		if recycle or lib._getSceneByIndex( sceneName ) then
			lib.removeScene( sceneName, true )
		else
			lib.removeScene( sceneName, false )
		end
		setTouchBlocking( false )
	end

	local fx = effect and lib.effectList[effect]
	local view = overlay.view
	if fx and fx.from and view then
		lib._createTouchOverlay()
		setValues( view, fx.from, "Start" )
		local tween = endValues( fx.from, {} )
		tween.time = tonumber( time )
		tween.onComplete = finish
		transition.to( view, tween )
	else
		finish()
	end
end

-------------------------------------------------------------------------------
-- Loading and removing

function lib.loadScene( sceneName, noView, params )
	if sceneName == lib then
		error( "You must use a dot (instead of a colon) when calling composer.loadScene()", 2 )
	end
	if noView ~= nil and type( noView ) ~= "boolean" then
		params = noView
		noView = false
	end
	if type( sceneName ) ~= "string" then
		error( "composer.loadScene(): bad argument #1 (scene name expected, got " .. type( sceneName ) .. ")", 2 )
	end
	local scene, message = findScene( sceneName )
	if not scene then
		args.rethrow( message )
	end
	if not noView then
		if createView( scene, { name = "create", params = params } ) then
			lib._addToSceneHistory( sceneName )
		end
		-- The scene on the screen stays where it is.
		if sceneName ~= lib._currentModule and scene ~= lib._currentOverlayScene then
			scene.view.isVisible = false
			lib.stage:insert( 1, scene.view )
		end
	end
	return scene
end

function lib.removeScene( sceneName, shouldRecycle )
	local scene = lib.loadedScenes[sceneName]
	if not scene then
		debugPrint( tostring( sceneName )
			.. "'s was not removed because it does not exist. Use composer.loadScene() or composer.gotoScene()." )
	elseif scene.view then
		scene:dispatchEvent{ name = "destroy" }
		display.remove( scene.view )
		scene.view = nil
		-- The objects built from its scene file went with the view.
		if type( scene._objects ) == "table" then
			scene._objects = {}
		end
	else
		debugPrint( tostring( sceneName )
			.. "'s view was not purged because it's view (display group) does not exist. This means it has already been purged or the view was never created." )
	end
	-- NaN names no scene: there is nothing to drop.
	if not shouldRecycle and sceneName ~= nil and sceneName == sceneName then
		lib._removeFromHistory( sceneName )
		lib.loadedScenes[sceneName] = nil
		package.loaded[sceneName] = nil
	end
end

function lib.removeHidden( shouldRecycle )
	lib.hideOverlay()
	local history = lib.loadedSceneModules
	local count = 0
	for i = #history, 1, -1 do
		local name = history[i]
		if name and name ~= lib._currentModule then
			lib.removeScene( name, shouldRecycle )
			count = count + 1
		end
	end
	if count > 0 then
		debugPrint( "A total of [" .. count .. "] scene(s) have been removed." )
	else
		debugPrint( "No scenes were removed." )
	end
end

-------------------------------------------------------------------------------
-- Queries and variables

function lib.newScene( sceneName )
	if sceneName ~= nil then
		args.key( 1, "newScene", sceneName )
	end
	local scene = Scene:new()
	if sceneName ~= nil then
		if not lib.loadedScenes[sceneName] then
			lib.loadedScenes[sceneName] = scene
		end
		scene:setComposerSceneName( string.gsub( tostring( sceneName ), "%.", "/" ) .. ".zkscene" )
	end
	return scene
end

function lib.getSceneName( which )
	if which == "current" then
		return lib._currentModule
	elseif which == "previous" then
		return lib._previousScene
	elseif which == "overlay" then
		local overlay = lib._currentOverlayScene
		return overlay and overlay.name
	end
	return nil
end

function lib.getScene( sceneName )
	if sceneName == nil then
		return lib._currentModule and lib.loadedScenes[lib._currentModule]
	end
	local scene = lib.loadedScenes[sceneName]
	if not scene then
		debugPrint( "getScene: The specified scene, " .. tostring( sceneName ) .. ", does not exist." )
	end
	return scene
end

function lib.setVariable( key, value )
	if key ~= key then
		require( "ZolvinArgs" ).error( 1, "setVariable", "table key expected, got nan" )
	end
	if key ~= nil and value ~= nil then
		lib.variables[key] = value
	end
end

function lib.getVariable( key )
	if key ~= nil then
		return lib.variables[key]
	end
	return nil
end

-------------------------------------------------------------------------------
-- Deprecated forms

function lib.purgeScene( sceneName )
	print( "WARNING: composer.purgeScene() is deprecated. This now calls through to composer.removeScene( true ) instead." )
	return lib.removeScene( sceneName, true )
end

function lib.purgeAll()
	print( "WARNING: composer.purgeAll() is deprecated. This now calls through to composer.removeHidden( true ) instead." )
	return lib.removeHidden( true )
end

function lib.removeAll()
	print( "WARNING: composer.removeAll() is deprecated. This now calls through to composer.removeHidden( false ) instead." )
	return lib.removeHidden( false )
end

function lib.getPrevious()
	print( 'WARNING: composer.getPrevious() is deprecated. This now calls through to composer.getSceneName( "previous" ) instead.' )
	return lib.getSceneName( "previous" )
end

function lib.getCurrentSceneName()
	print( 'WARNING: composer.getCurrentSceneName() is deprecated. This now calls through to composer.getSceneName( "current" ) instead.' )
	return lib.getSceneName( "current" )
end

function lib.printMemUsage()
	print( "WARNING: composer.printMemUsage() has been removed." )
end

-------------------------------------------------------------------------------
-- Low memory: the oldest hidden scene gives up its view.

Runtime:addEventListener( "memoryWarning", function()
	if lib.recycleOnLowMemory then
		local history = lib.loadedSceneModules
		local oldest = history[1]
		if #history > 2 and oldest ~= lib._currentModule then
			debugPrint( "Auto-purging scene: " .. tostring( oldest )
				.. " due to low memory. If you want to disable auto-purging on low memory, set composer.recycleOnLowMemory to false." )
			lib.removeScene( oldest, true )
		end
	elseif lib.isDebug and not lib.recycleOnSceneChange then
		debugPrint( "Low memory warning received (auto-purging is disabled). You should manually purge un-needed scenes at this time." )
	end
end )

return lib
