-- widget.newTabBar: a bar of tab buttons, one selected. Each button
-- (options.buttons) has a label, optional defaultFile / overFile icons, an
-- id and an onPress listener; `selected` marks the first selection.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newTabBar" )
	theme = theme or {}
	-- Each button is checked before any is made.
	for i, button in ipairs( opt.buttons or {} ) do
		local at = "buttons[" .. i .. "]"
		widget._checkField( "newTabBar", at, button, "table" )
		widget._checkField( "newTabBar", at .. ".label", button.label, "string|number" )
		widget._checkField( "newTabBar", at .. ".defaultFile", button.defaultFile, "string|userdata" )
		widget._checkField( "newTabBar", at .. ".overFile", button.overFile, "string|userdata" )
		widget._checkField( "newTabBar", at .. ".baseDir", button.baseDir, "userdata" )
		widget._checkField( "newTabBar", at .. ".width", button.width, "positive" )
		widget._checkField( "newTabBar", at .. ".height", button.height, "positive" )
		widget._checkField( "newTabBar", at .. ".labelColor", button.labelColor, "colours" )
		widget._checkField( "newTabBar", at .. ".onPress", button.onPress, "function" )
	end

	local bar = widget._new( { id = opt.id or "widget_tabBar", baseDir = opt.baseDir, widgetType = "tabBar" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or display.contentWidth
	local height = opt.height or theme.height or 52
	local buttons = opt.buttons or {}
	local n = math.max( #buttons, 1 )
	local tw = width / n
	local fw = theme.tabSelectedFrameWidth or 10
	local th = theme.tabSelectedFrameHeight or 46
	local labelDefault = ( theme.labelColor and theme.labelColor.default ) or { 0.5, 0.5, 0.5, 1 }
	local labelOver = ( theme.labelColor and theme.labelColor.over ) or { 0, 0, 1, 1 }

	display.newImageRect( bar, sheet, frame( theme.backgroundFrame or "tabBar_background" ), width, height )
	bar._tabs = {}
	for i, button in ipairs( buttons ) do
		local tab = display.newGroup()
		bar:insert( tab )
		tab.x = -width / 2 + ( i - 0.5 ) * tw
		local sel = display.newGroup()
		tab:insert( sel )
		local l = display.newImageRect( sel, sheet, frame( theme.tabSelectedLeftFrame or "tabBar_selected_left" ), fw, th )
		l.x = -tw / 2 + 2 + fw / 2
		local m = display.newImageRect( sel, sheet, frame( theme.tabSelectedMiddleFrame or "tabBar_selected_middle" ), math.max( tw - 4 - 2 * fw, 0.0001 ), th )
		local r = display.newImageRect( sel, sheet, frame( theme.tabSelectedRightFrame or "tabBar_selected_right" ), fw, th )
		r.x = tw / 2 - 2 - fw / 2
		sel.isVisible = false
		local iconDefault, iconOver
		if button.defaultFile then
			local base = button.baseDir or opt.baseDir or system.ResourceDirectory
			local w, h = button.width or 32, button.height or 32
			iconDefault = display.newImageRect( tab, button.defaultFile, base, w, h )
			iconDefault.y = -6
			if button.overFile then
				iconOver = display.newImageRect( tab, button.overFile, base, w, h )
				iconOver.y = -6
				iconOver.isVisible = false
			end
		end
		local label = display.newText( {
			parent = tab, text = button.label or "", x = 0, y = iconDefault and height / 2 - 10 or 0,
			font = button.font or theme.font or native.systemFont, fontSize = button.size or theme.fontSize or 10,
		} )
		local lc = button.labelColor or {}
		label:setFillColor( unpack( lc.default or labelDefault ) )
		tab._id = button.id
		tab.id = button.id
		tab._options = button
		tab._selected = sel
		tab._label = label
		tab._iconDefault, tab._iconOver = iconDefault, iconOver
		tab._labelDefault, tab._labelOver = lc.default or labelDefault, lc.over or labelOver
		bar._tabs[i] = tab
	end

	local function select( index )
		for i, tab in ipairs( bar._tabs ) do
			local on = ( i == index )
			tab._selected.isVisible = on
			if tab._iconOver then
				tab._iconOver.isVisible = on
				tab._iconDefault.isVisible = not on
			end
			tab._label:setFillColor( unpack( on and tab._labelOver or tab._labelDefault ) )
		end
		bar._selectedIndex = index
	end

	function bar:setSelected( index, simulatePress )
		widget._self( self, "setSelected" )
		index = args.optNumber( 2, "setSelected", index, nil, "finite" )
		index = math.max( 1, math.min( #self._tabs, index or 1 ) )
		select( index )
		local tab = self._tabs[index]
		if simulatePress and tab and tab._options.onPress then
			tab._options.onPress( { name = "tabSelected", phase = "press", target = tab, id = tab._id } )
		end
	end

	for i, button in ipairs( buttons ) do
		if button.selected then select( i ) end
	end

	function bar:touch( event )
		widget._touchArgs( self, event )
		if event.phase == "began" and #self._tabs > 0 then
			local b = self.contentBounds
			local i = math.floor( ( event.x - b.xMin ) / math.max( b.xMax - b.xMin, 1 ) * #self._tabs ) + 1
			i = math.max( 1, math.min( #self._tabs, i ) )
			select( i )
			local tab = self._tabs[i]
			if tab._options.onPress then
				tab._options.onPress( widget._event( event, tab, { id = tab._id } ) )
			end
		end
		return true
	end
	bar:addEventListener( "touch", bar )

	bar.x, bar.y = widget._calculatePosition( bar, opt )
	if opt.parent then opt.parent:insert( bar ) end
	return bar
end

return M
