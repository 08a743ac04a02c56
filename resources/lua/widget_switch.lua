-- widget.newSwitch: an on/off switch (style "onOff", the default), a check
-- box ("checkbox") or a radio button ("radio"). Radio buttons that share a
-- parent group form one set: turning one on turns the others off.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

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

	local trackOn, trackOff, handle, offImage, onImage
	local travel = 0
	if style == "onOff" then
		local w = opt.width or theme.onOffWidth or 52
		local h = opt.height or theme.onOffHeight or 32
		local hs = theme.handleSize or 28
		trackOn = display.newImageRect( switch, sheet, frame( theme.onOffTrackOnFrame or "switch_onTrack" ), w, h )
		trackOff = display.newImageRect( switch, sheet, frame( theme.onOffTrackOffFrame or "switch_offTrack" ), w, h )
		handle = display.newImageRect( switch, sheet, frame( theme.onOffHandleFrame or "switch_handle" ), hs, hs )
		travel = ( w - hs ) / 2 - 2
	else
		local w = opt.width or theme.width or 26
		local h = opt.height or theme.height or 26
		local offName = style == "radio" and ( theme.radioOffFrame or "radio_off" ) or ( theme.checkboxOffFrame or "checkbox_off" )
		local onName = style == "radio" and ( theme.radioOnFrame or "radio_on" ) or ( theme.checkboxOnFrame or "checkbox_on" )
		offImage = display.newImageRect( switch, sheet, opt.frameOff or frame( offName ), w, h )
		onImage = display.newImageRect( switch, sheet, opt.frameOn or frame( onName ), w, h )
	end

	local function show( animated )
		if style == "onOff" then
			trackOn.isVisible = switch.isOn
			trackOff.isVisible = not switch.isOn
			local x = switch.isOn and travel or -travel
			if animated and transition then
				transition.to( handle, { x = x, time = 150 } )
			else
				handle.x = x
			end
		else
			onImage.isVisible = switch.isOn
			offImage.isVisible = not switch.isOn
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
		show( params.isAnimated )
		if params.onComplete then params.onComplete( { name = "switch", target = self } ) end
	end
	switch._show = function( self, animated ) show( animated ) end

	function switch:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if phase == "began" then
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			local e = widget._event( event, self )
			if self.onPress then self.onPress( e ) end
			if self.onEvent then self.onEvent( e ) end
		elseif self._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
			if phase == "ended" and widget._isWithinBounds( self, event ) then
				if style == "radio" then
					if not self.isOn then self:setState( { isOn = true, isAnimated = true } ) end
				else
					self:setState( { isOn = not self.isOn, isAnimated = true } )
				end
				local e = widget._event( event, self )
				if self.onRelease then self.onRelease( e ) end
				if self.onEvent then self.onEvent( e ) end
			elseif self.onEvent then
				self.onEvent( widget._event( event, self ) )
			end
		end
		return true
	end
	switch:addEventListener( "touch", switch )

	function switch:_finalize()
		widget._self( self, "_finalize" )
		if handle then transition.cancel( handle ) end
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	switch.x, switch.y = widget._calculatePosition( switch, opt )
	if opt.parent then opt.parent:insert( switch ) end
	return switch
end

return M
