-- widget.newSearchField: a native text field with a search look. The
-- theme draws a rounded body (left cap, stretched middle, right cap) and a
-- magnifier; the native field, without its own background, sits inside the
-- body to the right of the magnifier and follows the control when it
-- moves. The game's listener gets the field's own userInput events.
local widget = require( "widget" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newSearchField" )
	theme = theme or {}
	local view = widget._new( { id = opt.id or "widget_searchField", baseDir = opt.baseDir, widgetType = "searchField" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 220
	local height = opt.height or theme.height or 30
	local edge = math.min( opt.edgeWidth or theme.edgeWidth or 10, width / 2 )
	local glass = math.min( opt.magnifyingGlassSize or theme.magnifyingGlassSize or 14, height )

	local left = display.newImageRect( view, sheet, frame( theme.leftFrame or "searchField_left" ), edge, height )
	local middle = display.newImageRect( view, sheet, frame( theme.middleFrame or "searchField_middle" ), math.max( width - 2 * edge, 0.0001 ), height )
	local right = display.newImageRect( view, sheet, frame( theme.rightFrame or "searchField_right" ), edge, height )
	left.x = -width / 2 + edge / 2
	right.x = width / 2 - edge / 2
	middle.isVisible = width > 2 * edge
	local magnifier = display.newImageRect( view, sheet, frame( theme.magnifyingGlassFrame or "searchField_magnifier" ), glass, glass )
	magnifier.x = -width / 2 + edge / 2 + glass / 2
	view._left, view._middle, view._right, view._magnifier = left, middle, right, magnifier

	-- The field spans from past the magnifier to the right cap.
	local fieldLeft = magnifier.x + glass / 2 + 4
	local fieldRight = width / 2 - edge / 2
	local fieldWidth = math.max( fieldRight - fieldLeft, 1 )
	local field = native.newTextField( fieldLeft + fieldWidth / 2, 0, fieldWidth, math.max( height - 4, 1 ) )
	if field then
		field.hasBackground = false
		if opt.placeholder ~= nil then
			field.placeholder = opt.placeholder
		end
		if type( opt.listener ) == "function" or type( opt.listener ) == "table" then
			field:addEventListener( "userInput", opt.listener )
		end
		view:insert( field )
	end
	view.textField = field

	view.x, view.y = widget._calculatePosition( view, opt )
	if opt.parent then opt.parent:insert( view ) end
	return view
end

return M
