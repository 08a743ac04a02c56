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

-------------------------------------------------------------------------------
-- Movements
--
-- A scene change and an overlay on the stage are objects of their own: each
-- holds the scenes and views it moves, its tweens or timers and the work at
-- its end, and acts on nothing else. A call that comes while one runs and
-- would act on the same state first completes it at once: its movements
-- jump to their ends and its scenes hear the rest of their events. So there
-- is at most one scene change running and one overlay on the stage, and
-- every call starts from a settled state. Input is blocked while any
-- movement holds it, and free again only when the last one lets go.

-- The scene change that runs, nil when none.
local activeChange = nil
-- The overlay on the stage (moving in, shown or moving out), nil when none.
local activeOverlay = nil
-- The movements that hold input.
local holds = 0
-- The params the current scene was last shown with.
local shownParams = nil

local function hold( movement )
	if not movement.held then
		movement.held = true
		holds = holds + 1
	end
	return lib._createTouchOverlay()
end

local function release( movement )
	if movement.held then
		movement.held = false
		holds = holds - 1
		if holds == 0 then
			setTouchBlocking( false )
		end
	end
end

-- Tells a scene an event from a movement. A listener that raises must not
-- leave the movement half done (input blocked for good): its error is kept
-- and raised once the movement's own work is done (raiseKept).
local function tell( movement, scene, event )
	local ok, err = pcall( scene.dispatchEvent, scene, event )
	if not ok and movement.error == nil then
		movement.error = err
	end
end

local function raiseKept( movement )
	local err = movement.error
	if err ~= nil then
		movement.error = nil
		error( err, 0 )
	end
end

-- The overlay and its modal rectangle stay above every scene view, and the
-- touch overlay above them.
local function keepOverlayOnTop()
	local o = activeOverlay
	if o then
		if o.rect and o.rect.removeSelf then
			o.rect:toFront()
		end
		if o.view.removeSelf then
			o.view:toFront()
		end
	end
	local touchOverlay = lib._touchOverlay
	if touchOverlay and touchOverlay.removeSelf then
		touchOverlay:toFront()
	end
end

local function resumePausedChildren()
	for _, child in ipairs( pausedChildren ) do
		Runtime:addEventListener( "enterFrame", child )
	end
	pausedChildren = {}
end

-- Every hidden scene of the history is removed, but the overlay shown.
local function removeHiddenScenes( shouldRecycle )
	local history = lib.loadedSceneModules
	local overlayName = activeOverlay and activeOverlay.name
	local count = 0
	for i = #history, 1, -1 do
		local name = history[i]
		if name and name ~= lib._currentModule and name ~= overlayName then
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

-- The end of a scene change: the views where their movements end, the
-- scene left hidden, and the events of the end.
local function finishChange( change )
	if change.stage == "done" then
		return
	end
	change.stage = "done"
	if activeChange == change then
		activeChange = nil
	end
	local fx, newView, oldView = change.fx, change.newView, change.oldView
	if change.out then
		transition.cancel( change.out )
	end
	if change.into then
		transition.cancel( change.into )
	end
	if newView.removeSelf then
		if fx.to then
			setValues( newView, fx.to, "End" )
		end
		newView.isVisible = true
	end
	if oldView and oldView.removeSelf then
		setValues( oldView, fx.from or {}, "End" )
		oldView.isVisible = false
	end
	release( change )
	if change.leaving then
		tell( change, change.leaving, { name = "hide", phase = "did" } )
	end
	lib._addToSceneHistory( change.name )
	tell( change, change.scene, { name = "show", phase = "did", params = change.params } )
	if lib.recycleOnSceneChange then
		removeHiddenScenes()
	end
	raiseKept( change )
end

-- The entering movement: the scene hears show "will" and its view moves in;
-- the change ends when it arrives.
local function enter( change )
	if change.stage ~= "leaving" then
		return
	end
	change.stage = "entering"
	local fx, newView, oldView = change.fx, change.newView, change.oldView
	shownParams = change.params
	tell( change, change.scene, { name = "show", phase = "will", params = change.params } )
	-- A call in show "will" (a redirect to another scene) completed it.
	if change.stage ~= "entering" then
		return
	end
	if oldView and fx.hideOnOut then
		oldView.isVisible = false
	end
	newView.isVisible = true
	local options
	if fx.to then
		options = endValues( fx.to, { time = change.time or 500 } )
	else
		-- Nothing to animate: the change still completes in the next frame,
		-- like a movement of no length.
		options = { time = 0, generatedBy = "composer" }
	end
	options.onComplete = function()
		finishChange( change )
	end
	change.into = transition.to( newView, options )
	raiseKept( change )
end

-- Going to the current scene: one step a frame, nothing moves.
local reloadSteps = {
	function( change )
		tell( change, change.scene, { name = "hide", phase = "did" } )
	end,
	function( change )
		local scene = change.scene
		if createView( scene, { name = "create", params = change.params } ) then
			lib._currentScene = scene.view
			lib.stage:insert( scene.view )
			keepOverlayOnTop()
		end
	end,
	function( change )
		shownParams = change.params
		tell( change, change.scene, { name = "show", phase = "will", params = change.params } )
	end,
	function( change )
		tell( change, change.scene, { name = "show", phase = "did", params = change.params } )
	end,
}

local function reloadStep( change )
	local i = change.step + 1
	change.step = i
	if i == #reloadSteps then
		change.stage = "done"
		if activeChange == change then
			activeChange = nil
		end
	end
	reloadSteps[i]( change )
	raiseKept( change )
end

local function nextReloadStep( change )
	change.timer = timer.performWithDelay( 1, function()
		change.timer = nil
		reloadStep( change )
		if change.stage ~= "done" and not change.timer then
			nextReloadStep( change )
		end
	end )
end

-- A change completed at once, because a call needs the state it leads to.
local function completeChange( change )
	if change.steps then
		if change.timer then
			timer.cancel( change.timer )
			change.timer = nil
		end
		while change.stage ~= "done" do
			reloadStep( change )
		end
		return
	end
	if change.stage == "leaving" then
		if change.out then
			transition.cancel( change.out )
		end
		enter( change )
	end
	finishChange( change )
end

-- A change asked while another runs replaces it: the one running (and any
-- that its scenes' listeners start meanwhile) completes first.
local function settleChanges()
	while activeChange do
		completeChange( activeChange )
	end
end

-- The overlay arrived: it hears show "did".
local function overlayShown( o )
	if o.stage ~= "showing" then
		return
	end
	o.stage = "shown"
	if o.tween then
		transition.cancel( o.tween )
		o.tween = nil
		setValues( o.view, o.fx.to, "End" )
	end
	release( o )
	tell( o, o.scene, { name = "show", phase = "did", params = o.params, sceneName = o.name, parent = o.parent } )
	raiseKept( o )
end

-- The overlay leaves the stage: its modal rectangle goes, it hears hide
-- "did" and is removed (unless keepScene: whoever asked removes it).
local function overlayGone( o, keepScene )
	if o.stage == "gone" then
		return
	end
	o.stage = "gone"
	if activeOverlay == o then
		activeOverlay = nil
	end
	if lib._currentOverlayScene == o.scene then
		lib._currentOverlayScene = nil
	end
	if o.tween then
		transition.cancel( o.tween )
		o.tween = nil
	end
	if o.rect then
		display.remove( o.rect )
		if lib._modalRect == o.rect then
			lib._modalRect = nil
		end
	end
	release( o )
	tell( o, o.scene, { name = "hide", phase = "did", sceneName = o.name, parent = o.parent } )
	-- Unless its hide "did" showed the same scene again.
	local again = activeOverlay and activeOverlay.scene == o.scene
	if not keepScene and not again and lib.loadedScenes[o.name] == o.scene then
		lib.removeScene( o.name, ( o.recycle or lib._getSceneByIndex( o.name ) ) and true or false )
	end
	raiseKept( o )
end

-- Hides the overlay on the stage: one moving in arrives first, one moving
-- out already leaves at once.
local function closeOverlay( o, recycle, effect, time, keepScene )
	if o.stage == "hiding" then
		overlayGone( o, keepScene )
		return
	end
	overlayShown( o )
	-- Its show "did" may have hidden it already.
	if activeOverlay ~= o or o.stage ~= "shown" then
		return
	end
	o.stage = "hiding"
	o.recycle = recycle
	o.parent = lib.loadedScenes[lib._currentModule]
	lib._currentOverlayScene = nil
	tell( o, o.scene, { name = "hide", phase = "will", sceneName = o.name, parent = o.parent } )
	if o.stage ~= "hiding" then
		raiseKept( o )
		return
	end
	local fx = effect and lib.effectList[effect]
	local view = o.view
	if fx and fx.from and view.removeSelf and not keepScene then
		hold( o )
		setValues( view, fx.from, "Start" )
		local tween = endValues( fx.from, {} )
		tween.time = tonumber( time )
		tween.onComplete = function()
			overlayGone( o )
		end
		o.tween = transition.to( view, tween )
		raiseKept( o )
	else
		overlayGone( o, keepScene )
	end
end

-- What moves a scene that is about to be destroyed ends first: the scene
-- hears the rest of its events then, and nothing after its destroy.
local function settleScene( scene )
	local change = activeChange
	if change and ( change.scene == scene or change.leaving == scene ) then
		completeChange( change )
	end
	local o = activeOverlay
	if o and o.scene == scene then
		closeOverlay( o, nil, nil, nil, true )
	end
end

-- The entering movement of the scene change that runs, whose new view this
-- is; the change starts it itself when its leaving movement ends.
function lib._nextTransition( newView, fx, time, touchOverlay, oldView, params )
	args.check( 1, "_nextTransition", newView, "table", "display group" )
	args.check( 2, "_nextTransition", fx, "table" )
	args.optNumber( 3, "_nextTransition", time, nil, "finite" )
	args.opt( 5, "_nextTransition", oldView, "table", "display group" )
	local change = activeChange
	if change and change.newView == newView then
		enter( change )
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

-- A gotoScene asked while a change is being set up (from the leaving
-- scene's hide "will", or the entering scene's module or create) waits
-- until that change runs, then replaces it; of several, the last one goes.
local settingUp = false
local deferredGoto = nil

local function runDeferredGoto()
	local d = deferredGoto
	if d then
		deferredGoto = nil
		lib.gotoScene( d.name, d.options )
	end
end

local function reloadCurrentScene( sceneName, params, options )
	lib.hideOverlay()
	if activeChange then
		return nil
	end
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
	settingUp = true
	local told, err = pcall( scene.dispatchEvent, scene, { name = "hide", phase = "will" } )
	settingUp = false
	if not told then
		error( err, 0 )
	end
	local change = { name = sceneName, scene = scene, params = params, steps = true, step = 0, stage = "reloading" }
	activeChange = change
	nextReloadStep( change )
	return nil
end

-- The effect of a change to another scene, checked before anything changes.
local function checkEffect( sceneName, effect )
	local fx = lib.effectList[effect]
	if sceneName ~= lib._currentModule and type( fx ) ~= "table" then
		error( "composer.gotoScene(): unknown effect '" .. tostring( effect ) .. "'", 3 )
	end
	return fx
end

function lib.gotoScene( ... )
	local sceneName, effect, time, params, options = readGotoArguments( ... )
	if type( sceneName ) ~= "string" then
		error( "composer.gotoScene(): bad argument #1 (scene name expected, got " .. type( sceneName ) .. ")", 2 )
	end
	checkEffect( sceneName, effect )
	if settingUp then
		deferredGoto = { name = sceneName,
			options = { effect = effect, time = time, params = params, recreate = options and options.recreate } }
		return
	end
	-- This call comes after any that waits (one whose change failed): the
	-- last one asked goes.
	deferredGoto = nil

	settleChanges()

	if sceneName == lib._currentModule then
		local message = reloadCurrentScene( sceneName, params, options )
		if message then
			args.rethrow( message )
		end
		runDeferredGoto()
		return
	end
	-- Again: the end of the change completed above may have moved on.
	local fx = checkEffect( sceneName, effect )

	lib.hideOverlay()
	-- The overlay's listeners went to a scene meanwhile: the last one asked
	-- goes.
	if activeChange then
		return
	end

	local leavingName = lib._currentModule
	local leavingView = lib._currentScene
	local previousName = lib._previousScene
	local leavingParams = shownParams
	local leaving = leavingName and liveView( leavingView ) and lib.loadedScenes[leavingName] or nil
	if leavingName then
		lib._previousScene = leavingName
	end
	settingUp = true
	local told, oldView = pcall( lib._saveSceneAndHide, leavingView, sceneName )
	settingUp = false
	-- The leaving scene's hide "will" raised: the change is abandoned before
	-- it began, and the error reaches the game.
	if not told then
		lib._previousScene = previousName
		lib._currentModule = leavingName
		resumePausedChildren()
		error( oldView, 0 )
	end
	lib._currentModule = sceneName

	local change = { name = sceneName, leaving = leaving, fx = fx, time = time, params = params, oldView = oldView,
		stage = "leaving" }
	hold( change )

	-- While its module runs, the entering scene is the current one and the
	-- scene it leaves the previous one.
	settingUp = true
	local scene, message = findScene( sceneName )
	local ok = scene ~= nil
	if ok then
		ok, message = pcall( createView, scene, { name = "create", params = params } )
	end
	settingUp = false
	-- A module or a create that fails: the error reaches the game, the scene
	-- it left stays current and shown, and input works again. That scene
	-- heard hide "will", so it now hears show "will" and show "did" with the
	-- params it was shown with, as a scene shown again does, and its
	-- children's enterFrame listeners come back.
	if not ok then
		lib._currentModule = leavingName
		lib._previousScene = previousName
		lib._currentScene = leavingView
		if leavingView and leavingView.removeSelf then
			leavingView.isVisible = true
		end
		resumePausedChildren()
		release( change )
		if leaving then
			-- Its listeners' errors must not take the place of the one the
			-- game is told about.
			for _, phase in ipairs{ "will", "did" } do
				local event = { name = "show", phase = phase, params = leavingParams }
				local shown, err = pcall( leaving.dispatchEvent, leaving, event )
				if not shown then
					print( "ERROR: " .. tostring( err ) )
				end
			end
		end
		if scene then
			error( message, 0 )
		end
		args.rethrow( message )
	end
	local newView = scene.view
	lib._currentScene = newView
	change.scene, change.newView = scene, newView

	if fx.sceneAbove then
		lib.stage:insert( newView )
	else
		lib.stage:insert( 1, newView )
	end
	-- An overlay that its create showed stays above it.
	keepOverlayOnTop()
	newView.isVisible = false
	if fx.to then
		setValues( newView, fx.to, "Start" )
	end

	activeChange = change
	if oldView then
		local leavingMove = endValues( fx.from or {}, { time = time or 500, delay = 1 } )
		if not fx.concurrent then
			leavingMove.onComplete = function()
				enter( change )
			end
		end
		change.out = transition.to( oldView, leavingMove )
	end
	if not oldView or fx.concurrent then
		enter( change )
	end
	runDeferredGoto()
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
	local o = { name = sceneName, params = params, stage = "showing" }
	local touchOverlay = hold( o )

	local scene, message = findScene( sceneName )
	if not scene then
		release( o )
		args.rethrow( message )
	end
	local ok, err = pcall( createView, scene, { name = "create", params = params, sceneName = sceneName } )
	if not ok then
		release( o )
		error( err, 0 )
	end
	local view = scene.view
	o.scene, o.view = scene, view
	o.parent = lib.loadedScenes[lib._currentModule]
	activeOverlay = o
	lib._currentOverlayScene = scene
	scene.name = sceneName

	if isModal then
		local rect = display.newRect( 0, 0, display.actualContentWidth * 1.25, display.actualContentHeight * 1.25 )
		rect.x, rect.y = display.contentCenterX, display.contentCenterY
		rect.isVisible = false
		rect.isHitTestable = true
		rect:addEventListener( "touch", swallow )
		rect:addEventListener( "tap", swallow )
		lib.stage:insert( rect )
		lib._modalRect = rect
		o.rect = rect
	end
	lib.stage:insert( view )
	-- The overlay's own movement is blocked like a scene change.
	touchOverlay:toFront()

	local fx = effect and lib.effectList[effect]
	if fx and fx.to then
		o.fx = fx
		setValues( view, fx.to, "Start" )
	else
		view.x, view.y = 0, 0
	end
	view.isVisible = true

	tell( o, scene, { name = "show", phase = "will", params = params, sceneName = sceneName, parent = o.parent } )
	-- Its show "will" may have hidden it already.
	if o.stage ~= "showing" then
		raiseKept( o )
		return
	end
	if o.fx then
		local tween = endValues( fx.to, { time = time } )
		tween.onComplete = function()
			overlayShown( o )
		end
		o.tween = transition.to( view, tween )
		raiseKept( o )
	else
		overlayShown( o )
	end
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
	-- One still moving out goes at once: what comes next starts from a
	-- settled stage.
	if activeOverlay and activeOverlay.stage == "hiding" then
		overlayGone( activeOverlay )
	end
	local o = activeOverlay
	if not o then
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
	closeOverlay( o, recycle, effect, time )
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
	if scene then
		settleScene( scene )
		-- The end of a change it took part in may have unloaded it.
		if lib.loadedScenes[sceneName] ~= scene then
			return
		end
	end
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
	removeHiddenScenes( shouldRecycle )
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
