-- widget.newTabBar: a bar of tab buttons, one selected. Each button
-- (options.buttons) has a label, optional icons (defaultFile / overFile
-- images, or defaultFrame / overFrame of the bar's sheet), an id and an
-- onPress listener; `selected` marks the first selection. The bar's
-- background and the selected tab's three slices come from the theme, from
-- frames of the game's sheet, or from the game's files (backgroundFile,
-- tabSelectedLeftFile, tabSelectedMiddleFile, tabSelectedRightFile).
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
		widget._checkField( "newTabBar", at .. ".defaultFrame", button.defaultFrame, "finite" )
		widget._checkField( "newTabBar", at .. ".overFrame", button.overFrame, "finite" )
		widget._checkField( "newTabBar", at .. ".baseDir", button.baseDir, "userdata" )
		widget._checkField( "newTabBar", at .. ".width", button.width, "positive" )
		widget._checkField( "newTabBar", at .. ".height", button.height, "positive" )
		widget._checkField( "newTabBar", at .. ".labelXOffset", button.labelXOffset, "position" )
		widget._checkField( "newTabBar", at .. ".labelYOffset", button.labelYOffset, "position" )
		widget._checkField( "newTabBar", at .. ".labelColor", button.labelColor, "colours" )
		widget._checkField( "newTabBar", at .. ".onPress", button.onPress, "function" )
	end

	local bar = widget._new( { id = opt.id or "widget_tabBar", baseDir = opt.baseDir, widgetType = "tabBar" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local base = opt.baseDir or system.ResourceDirectory
	local width = opt.width or display.contentWidth
	local height = opt.height or theme.height or 52
	local buttons = opt.buttons or {}
	local n = math.max( #buttons, 1 )
	local tw = width / n
	local fw = opt.tabSelectedFrameWidth or theme.tabSelectedFrameWidth or 10
	local th = opt.tabSelectedFrameHeight or theme.tabSelectedFrameHeight or 46
	local labelDefault = ( theme.labelColor and theme.labelColor.default ) or widget._colour{ 0.5, 0.5, 0.5, 1 }
	local labelOver = ( theme.labelColor and theme.labelColor.over ) or widget._colour{ 0, 0, 1, 1 }

	-- A part of the bar: the game's file, else its frame of the game's
	-- sheet, else the theme's frame. A file that cannot be found is warned
	-- about by the display library and leaves the part out.
	local function part( parent, file, key, default, w, h )
		local img
		if file then
			img = display.newImageRect( parent, file, base, w, h )
		elseif type( opt.sheet ) == "userdata" and opt[key] == nil and theme.data then
			local themeSheet, themeFrame = widget._themeSheet( {}, theme )
			img = display.newImageRect( parent, themeSheet, themeFrame( theme[key] or default ), w, h )
		else
			img = display.newImageRect( parent, sheet, frame( theme[key] or default ), w, h )
		end
		return widget._centre( img )
	end

	part( bar, opt.backgroundFile, "backgroundFrame", "tabBar_background", width, height )
	bar._tabs = {}
	for i, button in ipairs( buttons ) do
		local tab = display.newGroup()
		bar:insert( tab )
		tab.x = -width / 2 + ( i - 0.5 ) * tw
		local sel = display.newGroup()
		tab:insert( sel )
		local l = part( sel, opt.tabSelectedLeftFile, "tabSelectedLeftFrame", "tabBar_selected_left", fw, th )
		if l then l.x = -tw / 2 + 2 + fw / 2 end
		part( sel, opt.tabSelectedMiddleFile, "tabSelectedMiddleFrame", "tabBar_selected_middle", math.max( tw - 4 - 2 * fw, 0.0001 ), th )
		local r = part( sel, opt.tabSelectedRightFile, "tabSelectedRightFrame", "tabBar_selected_right", fw, th )
		if r then r.x = tw / 2 - 2 - fw / 2 end
		sel.isVisible = false
		-- Icons: files at the button's size (32 by 32 unless given), or
		-- frames of the bar's sheet at their own size unless given.
		local function icon( file, index )
			local img
			if file then
				img = display.newImageRect( tab, file, button.baseDir or base, button.width or 32, button.height or 32 )
			elseif index then
				img = widget._image( tab, sheet, index, button.width, button.height )
			end
			if img then
				img.x, img.y = 0, -6
			end
			return img
		end
		local iconDefault = icon( button.defaultFile, button.defaultFrame )
		local iconOver = icon( button.overFile, button.overFrame )
		if iconOver then
			iconOver.isVisible = false
		end
		local hasIcon = button.defaultFile or button.defaultFrame or button.overFile or button.overFrame
		local label = display.newText( {
			parent = tab, text = button.label or "",
			font = button.font or theme.font or native.systemFont, fontSize = button.size or theme.fontSize or 10,
		} )
		label.x = button.labelXOffset or 0
		label.y = ( hasIcon and height / 2 - 10 or 0 ) + ( button.labelYOffset or 0 )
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
			-- The over icon stands for the default one while selected.
			if tab._iconOver then
				tab._iconOver.isVisible = on
				if tab._iconDefault then tab._iconDefault.isVisible = not on end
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
			-- The tab under the finger, in the bar's own coordinates (its
			-- tabs lie from -width / 2 to width / 2), however it is scaled
			-- or turned.
			local x = self:contentToLocal( event.x, event.y )
			local i = math.floor( ( x + width / 2 ) / width * #self._tabs ) + 1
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
