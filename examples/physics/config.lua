-- The physics demo: 60 frames a second on a 320 x 480 content area.
application =
{
	content =
	{
		width = 320,
		height = 480,
		scale = "letterbox",
		fps = 60,
	},
}
