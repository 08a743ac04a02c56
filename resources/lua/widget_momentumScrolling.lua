-- The scrolling of scroll and table views: dragging the content with the
-- finger (with resistance past the edges), momentum after a flick that
-- slows by friction, springing back into the limits, and the scroll bar.
--
-- A view using it has: _view (the content group), _width, _height (the
-- visible area), _scrollWidth, _scrollHeight (the content), _friction,
-- _isLocked, _isHorizontalLocked, _isVerticalLocked, _listener, and an
-- optional _onScroll (self) called whenever the content moved. Optional:
-- _topPadding, _bottomPadding, _leftPadding, _rightPadding (room left
-- beyond the content's edges where it rests at a limit) and
-- _isBounceEnabled (false: the content stops at its limits instead of
-- being pulled past them and springing back).
local M = {}
local args = require( "ZolvinArgs" )
-- The library's own curves, whatever the game did with the global easing.
local outQuad = require( "easing" ).outQuad

-- The functions here are the views' own; a game that calls one on another
-- value is answered at its line.
local function checkView( view, name )
	args.receiver( view, name, "scroll view", "_view" )
end

-- Milliseconds between the last move and the lift beyond which a drag ends
-- without momentum.
M.scrollStopThreshold = 250

local isGraphicsV1 = ( 1 == display.getDefault( "graphicsCompatibility" ) )

-- What the display holds: a 32-bit float.
local realMax = 3.4028234663852886e38
local realRange = string.format( "%g", realMax )

-- Argument n of _rect: a number of the rule that the display holds.
local function rectNumber( n, v, rule )
	local problem = args.numberProblem( v, rule )
	if not problem and ( v > realMax or v < -realMax ) then
		problem = "number from -" .. realRange .. " to " .. realRange .. " expected, got " .. args.valueText( v )
	end
	if problem then
		args.error( n, "_rect", problem )
	end
end

-- A rectangle of the views' own centred on (x, y) of its parent: whatever
-- the display's default anchor when it is made, and whether the display
-- places new rectangles by their centre or, under graphics compatibility
-- 1, by their corner.
function M._rect( parent, x, y, w, h )
	if parent ~= nil and ( type( parent ) ~= "table" or type( parent.insert ) ~= "function" ) then
		args.error( 1, "_rect", args.expected( "display group", parent ) )
	end
	rectNumber( 2, x, "finite" )
	rectNumber( 3, y, "finite" )
	rectNumber( 4, w, "size" )
	rectNumber( 5, h, "size" )
	local r = parent and display.newRect( parent, x, y, w, h ) or display.newRect( x, y, w, h )
	if isGraphicsV1 then
		r.x, r.y = x, y
	else
		-- (x, y) is where the anchor point lies: the centre, once centred.
		r.anchorX, r.anchorY = 0.5, 0.5
	end
	return r
end

-- The options of the views' scrolling, checked at the constructor's call:
-- the paddings around the content (left and right ones only where the view
-- scrolls sideways) and isBounceEnabled.
function M._takeOptions( view, options, name, sideways )
	args.check( 1, "_takeOptions", view, "table" )
	args.check( 2, "_takeOptions", options, "table" )
	args.check( 3, "_takeOptions", name, "string" )
	local widget = require( "widget" )
	local keys = sideways and { "topPadding", "bottomPadding", "leftPadding", "rightPadding" } or { "topPadding", "bottomPadding" }
	for _, key in ipairs( keys ) do
		view["_" .. key] = widget._checkField( name, key, options[key], "size" ) or 0
	end
	view._isBounceEnabled = widget._checkField( name, "isBounceEnabled", options.isBounceEnabled, "boolean" ) ~= false
end

local function now()
	return system.getTimer()
end

-- The limits of the content position: minX, minY, maxX, maxY. At most the
-- leading padding (the content's top left corner rests that far inside
-- the view), at least the visible size less the content size and the
-- trailing padding (never above the most).
local function limits( view )
	checkView( view, "_limits" )
	local maxX, maxY = view._leftPadding or 0, view._topPadding or 0
	local minX = math.min( maxX, view._width - view._scrollWidth - ( view._rightPadding or 0 ) )
	local minY = math.min( maxY, view._height - view._scrollHeight - ( view._bottomPadding or 0 ) )
	return minX, minY, maxX, maxY
end
M._limits = limits

-- The direction a scroll event names for a move of the content by dx, dy:
-- along the axis it mostly moved on (the one axis that is free, when the
-- other is locked).
local function direction( view, dx, dy )
	local horizontal
	if view._isVerticalLocked then
		horizontal = true
	elseif view._isHorizontalLocked then
		horizontal = false
	else
		horizontal = math.abs( dx ) > math.abs( dy )
	end
	if horizontal then
		return dx < 0 and "left" or "right"
	end
	return dy < 0 and "up" or "down"
end

function M._setPosition( view, x, y )
	checkView( view, "_setPosition" )
	args.number( 2, "_setPosition", x, "finite" )
	args.number( 3, "_setPosition", y, "finite" )
	view._scrollX, view._scrollY = x, y
	view._view.x = -view._width / 2 + x
	view._view.y = -view._height / 2 + y
	if view._onScroll then view._onScroll( view ) end
	M._updateScrollBar( view )
end

-- A removed view's listener hears nothing more.
local function dispatch( view, event )
	if view._listener and not view._removed then
		event.target = view
		view._listener( event )
	end
end

local function stopMomentum( view )
	checkView( view, "_stop" )
	if view._momentum then
		Runtime:removeEventListener( "enterFrame", view._momentum )
		view._momentum = nil
	end
	view._scrollTween = nil
end
M._stop = stopMomentum

-- A scroll the game asks for (scrollToPosition, scrollTo, scrollToY,
-- scrollToIndex) takes over from the motion under way, and from the
-- momentum of a lift: asked by a listener of the finger's lift (or of a
-- row's tap or release before it), it is where the content goes.
function M._scrollAsked( view )
	checkView( view, "_scrollAsked" )
	stopMomentum( view )
	view._velocityX, view._velocityY = 0, 0
	view._scrollAsked = true
end

-- (x, y) as near as the content's limits allow.
local function within( view, x, y )
	local minX, minY, maxX, maxY = limits( view )
	return math.max( minX, math.min( maxX, x ) ), math.max( minY, math.min( maxY, y ) )
end

-- A scroll the game asked for, under way: the content eases (outQuad)
-- from (fromX, fromY) to the place asked, (toX, toY), over time
-- milliseconds from start. Once the content changed under it (bounded),
-- every frame and the end keep within the content as it stands then,
-- while the place asked stays the aim: a list that shrank ends within its
-- new content, one emptied and refilled where the game asked.
local function scrollFrame( view, tween )
	local elapsed = now() - tween.start
	local done = elapsed >= tween.time
	local x, y = tween.toX, tween.toY
	if not done then
		x = outQuad( elapsed, tween.time, tween.fromX, tween.toX - tween.fromX )
		y = outQuad( elapsed, tween.time, tween.fromY, tween.toY - tween.fromY )
	end
	if tween.bounded then
		x, y = within( view, x, y )
	end
	M._setPosition( view, x, y )
	if done then
		stopMomentum( view )
		if tween.onComplete then tween.onComplete() end
	end
end

-- Moves the content to (x, y) for the game (scrollToPosition, scrollTo,
-- scrollToY, scrollToIndex): at once without a time, else over time
-- milliseconds; then onComplete.
function M._scrollTo( view, x, y, time, onComplete )
	checkView( view, "_scrollTo" )
	args.number( 2, "_scrollTo", x, "finite" )
	args.number( 3, "_scrollTo", y, "finite" )
	-- A removed view moves no more.
	if view._removed then return end
	M._scrollAsked( view )
	if not time or time <= 0 then
		M._setPosition( view, x, y )
		if onComplete then onComplete() end
		return
	end
	local tween = { fromX = view._scrollX, fromY = view._scrollY, toX = x, toY = y,
		start = now(), time = time, onComplete = onComplete }
	tween.frame = function() scrollFrame( view, tween ) end
	view._momentum, view._scrollTween = tween.frame, tween
	Runtime:addEventListener( "enterFrame", tween.frame )
end

-- The content back within its limits after they moved (the content
-- shrank, or the view grew): at once when at rest. A drag under way or a
-- flick's motion springs back into the new limits by itself. A scroll the
-- game asked for comes within them at once too, and from then on keeps
-- within the content as it stands, frame by frame, to its end.
function M._keepWithin( view )
	checkView( view, "_keepWithin" )
	local tween = view._scrollTween
	local asked = tween and view._momentum == tween.frame
	if asked then
		tween.bounded = true
	end
	if view._hasFocus or view._momentum and not asked then
		return
	end
	local x, y = within( view, view._scrollX, view._scrollY )
	if x ~= view._scrollX or y ~= view._scrollY then
		M._setPosition( view, x, y )
	end
end

-- One axis of a frame of motion over dt milliseconds: a position p past
-- its most (hi) or least (lo) is pulled back towards it, or held at it
-- without bounce, and stops there. Third: the direction of the motion that
-- met the limit (towardsHi past the most), or nil.
local function spring( p, v, lo, hi, towardsHi, towardsLo, dt, bounce )
	if p > hi then
		return bounce and p + ( hi - p ) * math.min( 1, dt / 100 ) or hi, 0, towardsHi
	elseif p < lo then
		return bounce and p + ( lo - p ) * math.min( 1, dt / 100 ) or lo, 0, towardsLo
	end
	return p, v, nil
end

-- One axis of a drag: past a limit the content follows the finger half
-- way, or not at all without bounce. Second: the direction of the push
-- past the limit (towardsHi past the most), or nil.
local function resist( p, lo, hi, towardsHi, towardsLo, bounce )
	if p > hi then
		return bounce and hi + ( p - hi ) / 2 or hi, towardsHi
	elseif p < lo then
		return bounce and lo + ( p - lo ) / 2 or lo, towardsLo
	end
	return p, nil
end

-- One frame of motion: move by the velocity (units per millisecond), slow
-- by friction, pull back into the limits; ends when at rest inside them.
local function startMomentum( view )
	checkView( view, "_startMomentum" )
	-- A removed view moves no more; a locked one leaves a motion under
	-- way (a scroll the game asked for) to run on.
	if view._removed or view._isLocked and view._momentum then
		return
	end
	stopMomentum( view )
	local last = now()
	local frame
	frame = function()
		local t = now()
		local dt = math.max( t - last, 1 )
		last = t
		local minX, minY, maxX, maxY = limits( view )
		local x, y = view._scrollX, view._scrollY
		local vx, vy = view._velocityX, view._velocityY
		local decay = ( view._friction or 0.972 ) ^ ( dt / 16.667 )
		x, y = x + vx * dt, y + vy * dt
		vx, vy = vx * decay, vy * decay
		-- The direction of the motion that met a limit (the vertical one
		-- when both did): the content moved towards "down" (or "right")
		-- when it went past its most.
		local limit, limitY = nil, nil
		local bounce = view._isBounceEnabled ~= false
		if view._isHorizontalLocked then x, vx = view._scrollX, 0 else x, vx, limit = spring( x, vx, minX, maxX, "right", "left", dt, bounce ) end
		if view._isVerticalLocked then y, vy = view._scrollY, 0 else y, vy, limitY = spring( y, vy, minY, maxY, "down", "up", dt, bounce ) end
		limit = limitY or limit
		if math.abs( vx ) < 0.01 then vx = 0 end
		if math.abs( vy ) < 0.01 then vy = 0 end
		-- Settle onto a limit once within half a unit.
		if vx == 0 and ( x > maxX and x - maxX < 0.5 or x < minX and minX - x < 0.5 ) then x = x > maxX and maxX or minX end
		if vy == 0 and ( y > maxY and y - maxY < 0.5 or y < minY and minY - y < 0.5 ) then y = y > maxY and maxY or minY end
		view._velocityX, view._velocityY = vx, vy
		M._setPosition( view, x, y )
		if limit and view._limitReported ~= limit then
			view._limitReported = limit
			dispatch( view, { name = "scrollEvent", phase = "ended", limitReached = true, direction = limit } )
			-- The listener asked for a scroll: the motion is over.
			if view._momentum ~= frame then
				return
			end
		end
		if vx == 0 and vy == 0 and x <= maxX and x >= minX and y <= maxY and y >= minY then
			stopMomentum( view )
			view._limitReported = nil
			dispatch( view, { name = "scrollEvent", phase = "stopped" } )
		end
	end
	view._momentum = frame
	Runtime:addEventListener( "enterFrame", frame )
end
M._startMomentum = startMomentum

-- The scroll event of a touch's phase, for the view's listener: with the
-- touch's own fields (where it is and where it began, in content
-- coordinates, its id and time), so that a listener can measure the drag
-- (event.y - event.yStart) and hand it on. A touch made by a game without
-- its start began where the view first heard it.
local function touchEvent( view, event, phase )
	return { name = "scrollEvent", phase = phase, x = event.x, y = event.y,
		xStart = event.xStart or view._touchStartX, yStart = event.yStart or view._touchStartY,
		id = event.id, time = event.time }
end

-- The touch handling of a view's background: began, moved, ended. The
-- finger is read in the view's own coordinates, so that the content stays
-- under it however the groups holding the view are scaled or turned.
function M._touch( view, event )
	checkView( view, "_touch" )
	args.check( 2, "_touch", event, "table" )
	local phase = event.phase
	-- A view removed (by its own listener, say) has let its touch go.
	if view._removed then
		return true
	end
	-- A locked view takes touches as it would unlocked, so that nothing
	-- under it hears them, but holds its content still.
	local fx, fy = view:contentToLocal( event.x, event.y )
	if phase == "began" then
		if not view._isLocked then
			stopMomentum( view )
		end
		display.getCurrentStage():setFocus( view, event.id )
		view._hasFocus = true
		view._touchX, view._touchY = fx, fy
		view._startX, view._startY = view._scrollX, view._scrollY
		view._lastX, view._lastY, view._lastTime = fx, fy, now()
		view._velocityX, view._velocityY = 0, 0
		view._limitReported, view._pushedLimit = nil, nil
		view._touchStartX, view._touchStartY = event.xStart or event.x, event.yStart or event.y
		dispatch( view, touchEvent( view, event, "began" ) )
	elseif view._hasFocus and phase == "moved" then
		if view._isLocked then
			-- The content stays; the listener still hears the finger move
			-- (a chooser that reads a swipe itself, say).
			view._velocityX, view._velocityY = 0, 0
		else
			local minX, minY, maxX, maxY = limits( view )
			-- Held at a limit without bounce, the content keeps the limit
			-- (the vertical one when both), to be reported when the
			-- finger lifts.
			local bounce = view._isBounceEnabled ~= false
			local pushed, pushedY = nil, nil
			local x, y = view._scrollX, view._scrollY
			if not view._isHorizontalLocked then x, pushed = resist( view._startX + fx - view._touchX, minX, maxX, "right", "left", bounce ) end
			if not view._isVerticalLocked then y, pushedY = resist( view._startY + fy - view._touchY, minY, maxY, "down", "up", bounce ) end
			view._pushedLimit = not bounce and ( pushedY or pushed ) or nil
			local t = now()
			local dt = math.max( t - view._lastTime, 1 )
			view._velocityX = ( fx - view._lastX ) / dt
			view._velocityY = ( fy - view._lastY ) / dt
			view._lastX, view._lastY, view._lastTime = fx, fy, t
			M._setPosition( view, x, y )
		end
		-- (The event of every move is made only for a listener.)
		if view._listener then
			local e = touchEvent( view, event, "moved" )
			e.direction = direction( view, fx - view._touchX, fy - view._touchY )
			dispatch( view, e )
		end
	elseif view._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
		display.getCurrentStage():setFocus( view, nil )
		view._hasFocus = false
		if view._isLocked or now() - view._lastTime > M.scrollStopThreshold then
			view._velocityX, view._velocityY = 0, 0
		end
		if view._isHorizontalLocked then view._velocityX = 0 end
		if view._isVerticalLocked then view._velocityY = 0 end
		dispatch( view, touchEvent( view, event, "ended" ) )
		local pushed = view._pushedLimit
		view._pushedLimit = nil
		if pushed then
			view._limitReported = pushed
			dispatch( view, { name = "scrollEvent", phase = "ended", limitReached = true, direction = pushed } )
		end
		if not view._scrollAsked then
			startMomentum( view )
		end
	end
	-- A scroll asked for while this touch was handled has had its say.
	view._scrollAsked = nil
	return true
end

-- The scroll bar: a thin bar along the right edge whose length and place
-- show the visible part of the content.
function M.createScrollBar( view, options )
	checkView( view, "createScrollBar" )
	local widget = require( "widget" )
	local theme = widget.theme and widget.theme.scrollBar
	if not theme or view._hideScrollBar then
		return nil
	end
	local ok, sheet, frame = pcall( widget._themeSheet, nil, theme )
	if not ok then
		return nil
	end
	local bar = display.newGroup()
	view:insert( bar )
	local w = theme.width or 6
	local cap = theme.height or 4
	bar._top = display.newImageRect( bar, sheet, frame( theme.topFrame ), w, cap )
	bar._middle = display.newImageRect( bar, sheet, frame( theme.middleFrame ), w, 2 )
	bar._bottom = display.newImageRect( bar, sheet, frame( theme.bottomFrame ), w, cap )
	bar._cap = cap
	bar.x = view._width / 2 - w / 2 - 2
	view._scrollBar = bar
	M._updateScrollBar( view )
	return bar
end

function M._updateScrollBar( view )
	checkView( view, "_updateScrollBar" )
	local bar = view._scrollBar
	if not bar then return end
	local h, total = view._height, math.max( view._scrollHeight, 1 )
	if total <= h then
		bar.isVisible = false
		return
	end
	bar.isVisible = true
	local length = math.max( 2 * bar._cap + 2, h * h / total )
	local _, minY, _, maxY = limits( view )
	local top = -h / 2 + ( ( maxY - view._scrollY ) / math.max( maxY - minY, 1 ) ) * ( h - length )
	top = math.max( -h / 2, math.min( h / 2 - length, top ) )
	bar._top.y = top + bar._cap / 2
	bar._middle.y = top + length / 2
	bar._middle.height = math.max( length - 2 * bar._cap, 0.0001 )
	bar._bottom.y = top + length - bar._cap / 2
end

return M
