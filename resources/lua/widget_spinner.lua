-- widget.newSpinner: an activity ring turning by deltaAngle every
-- incrementEvery milliseconds while started; or, with count, an animation
-- of count frames of the sheet from startFrame, played over time
-- milliseconds and again while started.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newSpinner" )
	theme = theme or {}
	local spinner = widget._new( { id = opt.id or "widget_spinner", baseDir = opt.baseDir, widgetType = "spinner" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local w = opt.width or theme.width or 40
	local h = opt.height or theme.height or 40
	local first = opt.startFrame or frame( theme.startFrame or "spinner_ring" )
	spinner._deltaAngle = opt.deltaAngle or theme.deltaAngle or 30
	spinner._incrementEvery = opt.incrementEvery or theme.incrementEvery or 50
	local running = false
	-- start and stop turn the parts; halt stops what would outlive them.
	local start, stop, halt

	if opt.count then
		local sprite = display.newSprite( spinner, sheet,
			{ name = "spinner", start = first or 1, count = math.max( 1, math.floor( opt.count ) ), time = opt.time or 1000, loopCount = 0 } )
		sprite.x, sprite.y = 0, 0
		-- The frames keep their own size unless the options give one.
		if opt.width or opt.height then
			sprite.xScale = ( opt.width or sprite.width ) / sprite.width
			sprite.yScale = ( opt.height or sprite.height ) / sprite.height
		end
		spinner._sprite = sprite
		start = function() sprite:play() end
		stop = function() sprite:pause() end
		-- The sprite's animation goes with the sprite.
		halt = function() end
	else
		local ring = display.newImageRect( spinner, sheet, first, w, h )
		spinner._ring = ring
		local elapsed

		local function step( event )
			local now = event.time
			if not elapsed then elapsed = now end
			while now - elapsed >= spinner._incrementEvery do
				elapsed = elapsed + spinner._incrementEvery
				ring.rotation = ( ring.rotation + spinner._deltaAngle ) % 360
			end
		end
		start = function()
			elapsed = nil
			Runtime:addEventListener( "enterFrame", step )
		end
		stop = function() Runtime:removeEventListener( "enterFrame", step ) end
		halt = stop
	end

	function spinner:start()
		widget._self( self, "start" )
		if not running then
			running = true
			start()
		end
	end

	function spinner:stop()
		widget._self( self, "stop" )
		if running then
			running = false
			stop()
		end
	end

	-- The parts may be gone already: the objects inside a group are
	-- finalized before it (at the run's end, or when a group holding the
	-- spinner is collected).
	function spinner:_finalize()
		widget._self( self, "_finalize" )
		if running then
			running = false
			halt()
		end
	end

	spinner.x, spinner.y = widget._calculatePosition( spinner, opt )
	if opt.parent then opt.parent:insert( spinner ) end
	return spinner
end

return M
