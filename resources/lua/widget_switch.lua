-- widget.newSwitch: an on/off switch (style "onOff", the default), a check
-- box ("checkbox") or a radio button ("radio"). Radio buttons that share a
-- parent group form one set: turning one on turns the others off. A check
-- box or radio button changes as the finger lands (its onPress sees the new
-- state), an on/off switch when it lifts.
--
-- An on/off switch from a game's sheet (onOffBackgroundFrame) is an
-- overlay window (onOffOverlayFrame, onOffOverlayWidth by
-- onOffOverlayHeight) through which a wider background slides
-- (onOffBackgroundWidth by onOffBackgroundHeight): its left end shows when
-- on, its right end when off. The handle (onOffHandleDefaultFrame, and
-- onOffHandleOverFrame while pressed) sits at the window's right end when
-- on and its left end when off.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

local slideTime = 150

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newSwitch" )
	theme = theme or {}
	local style = opt.style or "onOff"
	local switch = widget._new( { id = opt.id or "widget_switch", baseDir = opt.baseDir, widgetType = "switch" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	switch._style = style
	switch.isOn = opt.initialSwitchState and true or false
	switch.onPress, switch.onRelease, switch.onEvent = opt.onPress, opt.onRelease, opt.onEvent

	-- An image of a frame of the sheet at the given size, or at the
	-- frame's own size along a side not given; centred.
	local function image( parent, index, w, h )
		local img
		if w and h then
			img = display.newImageRect( parent, sheet, index, w, h )
		else
			img = display.newImage( parent, sheet, index )
			if img and w then img.width = w end
			if img and h then img.height = h end
		end
		return widget._centre( img )
	end

	local trackOn, trackOff, offImage, onImage
	-- What slides: each part with its x when on and when off.
	local sliding = {}
	local handle, handleOver
	if style == "onOff" and opt.onOffBackgroundFrame then
		local w = opt.onOffOverlayWidth or opt.width or theme.onOffWidth or 52
		local h = opt.onOffOverlayHeight or opt.height or theme.onOffHeight or 32
		-- (The display's own container function, which every graphics
		-- mode takes without a warning: the game made no container.)
		local window = display._newContainer( w, h )
		switch:insert( window )
		local background = image( window, opt.onOffBackgroundFrame, opt.onOffBackgroundWidth, opt.onOffBackgroundHeight )
		if background then
			local bw = background.width
			sliding[#sliding + 1] = { background, -w / 2 + bw / 2, w / 2 - bw / 2 }
		end
		handle = opt.onOffHandleDefaultFrame and image( switch, opt.onOffHandleDefaultFrame )
		handleOver = opt.onOffHandleOverFrame and image( switch, opt.onOffHandleOverFrame )
		for _, part in ipairs{ handle or false, handleOver or false } do
			if part then
				local hw = part.width
				sliding[#sliding + 1] = { part, w / 2 - hw / 2, -w / 2 + hw / 2 }
			end
		end
		if handleOver then
			handleOver.isVisible = false
		end
		if opt.onOffOverlayFrame then
			image( switch, opt.onOffOverlayFrame, w, h )
		end
	elseif style == "onOff" then
		local w = opt.width or theme.onOffWidth or 52
		local h = opt.height or theme.onOffHeight or 32
		local hs = theme.handleSize or 28
		trackOn = display.newImageRect( switch, sheet, frame( theme.onOffTrackOnFrame or "switch_onTrack" ), w, h )
		trackOff = display.newImageRect( switch, sheet, frame( theme.onOffTrackOffFrame or "switch_offTrack" ), w, h )
		handle = display.newImageRect( switch, sheet, frame( theme.onOffHandleFrame or "switch_handle" ), hs, hs )
		local travel = ( w - hs ) / 2 - 2
		sliding[1] = { handle, travel, -travel }
	else
		local w = opt.width or theme.width or 26
		local h = opt.height or theme.height or 26
		local offName = style == "radio" and ( theme.radioOffFrame or "radio_off" ) or ( theme.checkboxOffFrame or "checkbox_off" )
		local onName = style == "radio" and ( theme.radioOnFrame or "radio_on" ) or ( theme.checkboxOnFrame or "checkbox_on" )
		offImage = display.newImageRect( switch, sheet, opt.frameOff or frame( offName ), w, h )
		onImage = display.newImageRect( switch, sheet, opt.frameOn or frame( onName ), w, h )
	end

	-- Shows the state; onComplete runs once the parts are where the state
	-- puts them (after the slide when animated).
	local function show( animated, onComplete )
		if trackOn then
			trackOn.isVisible = switch.isOn
			trackOff.isVisible = not switch.isOn
		elseif onImage then
			onImage.isVisible = switch.isOn
			offImage.isVisible = not switch.isOn
		end
		local pending = 0
		for _, slide in ipairs( sliding ) do
			local part = slide[1]
			local x = switch.isOn and slide[2] or slide[3]
			transition.cancel( part )
			if animated and part.x ~= x then
				pending = pending + 1
				transition.to( part, { x = x, time = slideTime, onComplete = function()
					pending = pending - 1
					if pending == 0 and onComplete then onComplete() end
				end } )
			else
				part.x = x
			end
		end
		if pending == 0 and onComplete then
			onComplete()
		end
	end
	show( false )

	function switch:setState( params )
		widget._self( self, "setState" )
		args.opt( 2, "setState", params, "table" )
		if params then args.field( 2, "setState", params, "onComplete", "function" ) end
		params = params or {}
		local on = params.isOn and true or false
		if style == "radio" and on and self.parent then
			for i = 1, self.parent.numChildren do
				local other = self.parent[i]
				if other ~= self and other._widgetType == "switch" and other._style == "radio" and other.isOn then
					other.isOn = false
					other:_show( false )
				end
			end
		end
		self.isOn = on
		local onComplete = params.onComplete
		show( params.isAnimated, onComplete and function() onComplete( { name = "switch", target = self } ) end )
	end
	switch._show = function( self, animated ) show( animated ) end

	local function pressLook( pressed )
		if handleOver then
			handleOver.isVisible = pressed
			if handle then handle.isVisible = not pressed end
		end
	end

	-- A check box turns over, a radio button turns on.
	local function change()
		if style == "radio" then
			if not switch.isOn then switch:setState( { isOn = true, isAnimated = true } ) end
		else
			switch:setState( { isOn = not switch.isOn, isAnimated = true } )
		end
	end

	function switch:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if phase == "began" then
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			pressLook( true )
			if style ~= "onOff" then change() end
			local e = widget._event( event, self )
			if self.onPress then self.onPress( e ) end
			if self.onEvent and self._hasFocus then self.onEvent( e ) end
		elseif self._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
			pressLook( false )
			if phase == "ended" and widget._isWithinBounds( self, event ) then
				if style == "onOff" then change() end
				local e = widget._event( event, self )
				if self.onRelease then self.onRelease( e ) end
				if self.onEvent and not self._removed then self.onEvent( e ) end
			elseif self.onEvent then
				self.onEvent( widget._event( event, self ) )
			end
		end
		return true
	end
	switch:addEventListener( "touch", switch )

	function switch:_finalize()
		widget._self( self, "_finalize" )
		self._removed = true
		for _, slide in ipairs( sliding ) do
			transition.cancel( slide[1] )
		end
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
		self._hasFocus = false
	end

	switch.x, switch.y = widget._calculatePosition( switch, opt )
	if opt.parent then opt.parent:insert( switch ) end
	return switch
end

return M
